#pragma once

namespace vk::platform {

// Long operations call pump() between units of work so the owner can keep a
// window alive, check signals, or (in tests) press Stop in the middle.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void pump() = 0;
    // True once the owner asked the operation to stop (a Cancel button);
    // waits that pump end early when they see it.
    virtual bool stopRequested() const { return false; }
};

// For callers that have nothing to service between units of work.
class NullEventPump final : public EventPump {
public:
    void pump() override {}
};

}  // namespace vk::platform
