/*
 * Smooths a timed value with a running average whose weight follows from the elapsed time and the
 * estimated speed.
 */
#include "platform/ar/cv/OneEuroFilter.h"

#include <cmath>

namespace refit::ar {

namespace {
// At 1 Hz, a step of 0.159 s equals tau and gives 0.5.
double smoothingFactor(double dt, double cutoff) {
    double tau = 1.0 / (2.0 * M_PI * cutoff);
    return 1.0 / (1.0 + tau / dt);
}
} // namespace

OneEuroFilter::OneEuroFilter(double minCutoff, double beta, double derivativeCutoff)
    : minCutoff_(minCutoff), beta_(beta), derivativeCutoff_(derivativeCutoff) {}

void OneEuroFilter::setParameters(double minCutoff, double beta, double derivativeCutoff) {
    minCutoff_ = minCutoff;
    beta_ = beta;
    derivativeCutoff_ = derivativeCutoff;
}

double OneEuroFilter::filter(double x, double t) {
    if (!primed_) {
        primed_ = true;
        x_ = x;
        dx_ = 0;
        t_ = t;
        return x;
    }
    double dt = t - t_;
    // The last output is returned and the state stays untouched; a NaN time ends here too.
    if (!(dt > 0))
        return x_;
    t_ = t;
    double dx = (x - x_) / dt;
    dx_ += smoothingFactor(dt, derivativeCutoff_) * (dx - dx_);
    // The magnitude counts, so falling values open the filter like rising ones.
    double cutoff = minCutoff_ + beta_ * std::abs(dx_);
    x_ += smoothingFactor(dt, cutoff) * (x - x_);
    return x_;
}

} // namespace refit::ar
