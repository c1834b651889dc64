#pragma once
// The One Euro filter: a low-pass filter whose cut-off rises with the signal's speed, so that a
// still value is smoothed hard (no jitter) and a moving one follows with little lag.

namespace refit::ar {

class OneEuroFilter {
public:
    // minCutoff: Hz at rest; beta: how fast the cut-off rises with speed; derivativeCutoff: Hz of
    // the speed estimate.
    explicit OneEuroFilter(double minCutoff = 1.0, double beta = 0.0,
                           double derivativeCutoff = 1.0);
    // The filtered value of x at time t (seconds). The first value, and one after reset() or a
    // time that does not advance, passes unchanged.
    double filter(double x, double t);
    void reset() { primed_ = false; }
    void setParameters(double minCutoff, double beta, double derivativeCutoff);

private:
    double minCutoff_, beta_, derivativeCutoff_;
    bool primed_ = false;
    double x_ = 0, dx_ = 0, t_ = 0;
};

} // namespace refit::ar
