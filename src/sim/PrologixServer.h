#pragma once

#include <QByteArray>
#include <QString>

#include <QList>

#include <functional>

class AdapterLink;
class SimBench;
class SimTechnician;
class SimulatedBus;

// The simulated bench behind a Prologix-style GPIB-ETHERNET adapter: clients connect over TCP, one
// after the other, and speak the adapter's "++" protocol in controller mode to the instruments on
// the simulated bus. Commands the adapter does not know are refused as it refuses them; a client
// can neither crash nor hang the server (lines and waits are bounded, a stuck client is dropped).
// While another client waits, a client that has sent no whole line for idleLimit() seconds is
// closed; a client that hangs up has what it left unread discarded at once.
//
// Two commands of its own let a program that drives this bench reach the simulated technician:
// "++sim_operator TITLE TEXT" (both percent-encoded) carries out an instruction the operator
// confirmed and answers 1 when it was understood, "++sim_triggered" answers 1 while the
// oscilloscope is triggered.
class PrologixServer
{
public:
    explicit PrologixServer(SimulatedBus &bus, SimBench *bench = nullptr, SimTechnician *technician = nullptr);
    ~PrologixServer();
    PrologixServer(const PrologixServer &) = delete;
    PrologixServer &operator=(const PrologixServer &) = delete;

    static QString versionText();

    // Listens on host (loopback when empty) and port (0: any free port); false with *error.
    bool listen(const QString &host, quint16 port, QString *error);
    quint16 port() const { return m_port; }
    // Serves clients one after the other while keepGoing() holds (it is asked about once a second).
    void serve(const std::function<bool()> &keepGoing);
    // Serves one connected client until it hangs up or stops reading (or idles while another waits).
    void serveClient(AdapterLink &client);

    static constexpr double kDefaultIdleLimit = 10.0;
    double idleLimit() const { return m_idleLimit; }
    void setIdleLimit(double seconds) { m_idleLimit = seconds; }

    // Each answer goes out this many seconds late, as through a real network adapter (the benchmarks).
    void setAnswerDelay(double seconds) { m_answerDelay = seconds; }
    // Lines taken and answers sent so far.
    long linesTaken() const { return m_linesTaken; }
    long answersSent() const { return m_answersSent; }

    // Takes bytes from the client; returns what the adapter answers.
    QByteArray receive(const QByteArray &bytes);
    // Back to the adapter's settings at power-up (each client starts with them).
    void reset();

private:
    struct Settings
    {
        int address = 10;
        bool autoRead = false;
        bool eoi = true;
        int eos = 0;
        bool eotEnable = false;
        int eotChar = 0;
        int readTimeoutMs = 500;
        bool saveConfig = true;
        bool listenOnly = false;
        int status = 0;
    };

    void line(const QByteArray &text, bool command);
    void command(const QByteArray &text);
    void deliver(const QByteArray &data);
    void readFromDevice(const QByteArray &argument);
    void serialPoll(const QList<QByteArray> &arguments);
    void answer(const QByteArray &text);
    void answerNumber(int value);
    // A setting's query (no argument: its value is answered) or its new value, when in range.
    bool setNumber(const QList<QByteArray> &arguments, int low, int high, int *value);
    void setFlag(const QList<QByteArray> &arguments, bool *flag);
    int handleFor(int pad);
    bool otherClientWaiting() const;
    // True when the client being served has gone (its remaining input is then dropped).
    bool clientLeft() const;
    void forgetClient();
    void simOperator(const QList<QByteArray> &arguments);

    SimulatedBus &m_bus;
    SimBench *m_bench;
    SimTechnician *m_technician;
    int m_listenFd = -1;
    quint16 m_port = 0;
    double m_idleLimit = kDefaultIdleLimit;
    AdapterLink *m_client = nullptr;
    bool m_discarding = false;
    long m_linesTaken = 0;
    long m_answersSent = 0;
    double m_answerDelay = 0.0;
    Settings m_settings;
    int m_handle = 0;
    QByteArray m_line;
    qsizetype m_leadingPlus = 0;  // unescaped "+" that begin the line (two make a command)
    bool m_escape = false;
    bool m_overflow = false;
    QByteArray m_out;
};
