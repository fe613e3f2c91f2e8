#pragma once

// A client of the firmware's 1 ms port timer. Register with APortTimer::AddTimerClient;
// PortTimerFired is then called on the timer thread each time the client's period has run out.
// The destructor takes the client off the firmware's timer, so a destroyed client is never
// called. Registration belongs to the object: copies are not registered.
class APortTimeClient
{
public:
    APortTimeClient() = default;
    APortTimeClient(const APortTimeClient&) {}
    APortTimeClient& operator=(const APortTimeClient&) { return *this; }
    virtual ~APortTimeClient();

    // `time` is the timer's clock in milliseconds since it was started. Does nothing here.
    virtual void PortTimerFired(int time);
    // Whether the client has nothing to do until something calls APortTimer::Wake: the
    // timer then need not wake for it. Asked on the timer thread under the timer's client
    // lock, so it must only read atomics. False here: called on every due tick.
    virtual bool PortTimerIdle() const;
};
