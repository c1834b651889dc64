#pragma once
// A subscription made in code to a signal or an engine event, ended when the handle is
// destroyed, reassigned or disconnected. Move-only; it may outlive what it subscribed to (it
// then does nothing).
//
//     connection_ = player.prepareCompleted.connect([this] { prepared(); });
//     ...
//     connection_ = {};   // or let the member go with its component

#include <memory>

namespace refit {

namespace detail {
// The listener list a connection points into.
class Subscriptions {
public:
    virtual ~Subscriptions() = default;
    virtual void remove(int id) = 0;
    virtual bool contains(int id) const = 0;
};
} // namespace detail

class [[nodiscard]] Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::Subscriptions> list, int id)
        : list_(std::move(list)), id_(id) {}
    Connection(Connection&& other) noexcept : list_(std::move(other.list_)), id_(other.id_) {
        other.list_.reset();
    }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            disconnect();
            list_ = std::move(other.list_);
            id_ = other.id_;
            other.list_.reset();
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { disconnect(); }

    // Ends the subscription; no-op when it has ended already.
    void disconnect() {
        if (auto list = list_.lock())
            list->remove(id_);
        list_.reset();
    }
    // False once ended here, by the other side (removeAllListeners) or with the signal.
    bool connected() const {
        auto list = list_.lock();
        return list && list->contains(id_);
    }

private:
    std::weak_ptr<detail::Subscriptions> list_;
    int id_ = 0;
};

} // namespace refit
