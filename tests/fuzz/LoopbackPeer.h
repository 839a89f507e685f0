#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <thread>

// A scripted peer on loopback TCP for the targets whose bytes come from the network: it listens on a
// free port, and a thread of its own accepts one connection and runs the script on it. Every wait of
// the peer is bounded, so a target that stops talking never holds the fuzzer.
class LoopbackPeer
{
public:
    // A connected socket the script talks on.
    class Connection
    {
    public:
        explicit Connection(int fd)
            : m_fd(fd)
        {
        }
        // Whatever arrives within the wait, appended to *into; false when nothing came or the other side hung up.
        bool read(QByteArray *into, std::chrono::milliseconds wait);
        bool write(const QByteArray &bytes);
        // No more bytes from this side (the other side reads the end of the stream).
        void hangUp();

    private:
        int m_fd;
    };
    using Script = std::function<void(Connection &)>;

    // Listens on a free port, or on the port given (a fixed port, where the peer's clients expect one).
    explicit LoopbackPeer(quint16 port = 0);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer &) = delete;
    LoopbackPeer &operator=(const LoopbackPeer &) = delete;

    quint16 port() const { return m_port; }
    // Starts the thread that waits (up to a second) for the connection and runs script on it; the
    // peer stops listening once it has accepted, so it serves one connection only.
    void start(Script script);
    // Stops listening (a client that has not connected by now never will), waits for the script to
    // end and closes its connection.
    void finish();

private:
    void stopListening();
    void serve(const Script &script);

    int m_listenFd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};
