#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// A TCP relay of the benchmarks' own between a client on loopback and a server's Unix socket, holding
// each chunk of bytes in each direction for a fixed delay before passing it on: a link with round trips
// of twice the delay, for the figures of a lab's database across the building.
class LatencyRelay
{
public:
    LatencyRelay(const QString &unixSocket, std::chrono::microseconds delay);
    ~LatencyRelay();
    LatencyRelay(const LatencyRelay &) = delete;
    LatencyRelay &operator=(const LatencyRelay &) = delete;

    // The loopback port it listens on; 0 when it could not listen.
    uint16_t port() const { return m_port; }

private:
    void serve();

    QString m_unixSocket;
    std::chrono::microseconds m_delay;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
};
