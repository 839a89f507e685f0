#pragma once

#include "station/Operator.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DelayedTrigControls;
class PrologixDriver;
class Vxi11Driver;

// The simulated technician of a bench served over the network (osvanti-pv --serve): the person
// answering stays here, and each instruction they confirm is carried out by the technician at the
// served bench. On any other adapter or gateway it only passes the questions on.
class RemoteTechnician : public Operator
{
public:
    // How the served bench is reached: whether the peer is one, and a line to its technician
    // ("sim_operator TITLE TEXT", "sim_triggered") with the answer (nullopt when it cannot be asked).
    struct BenchLink
    {
        std::function<bool()> served;
        std::function<std::optional<QString>(const QByteArray &line)> ask;
    };
    static BenchLink through(PrologixDriver &driver);
    static BenchLink through(Vxi11Driver &driver);

    RemoteTechnician(std::unique_ptr<Operator> inner, BenchLink link);
    ~RemoteTechnician() override;

    int ask(const QString &text, int flags, const QString &title) override;
    void info(const QString &text) override;

    // True when the peer is the served simulated bench.
    bool servedBench() const { return m_link.served && m_link.served(); }
    static bool isServedBench(const PrologixDriver &driver);
    static bool isServedBench(Vxi11Driver &driver);
    // Operates the delayed-trigger dialog watching the served oscilloscope; false (the dialog left
    // as it is) on any other adapter.
    bool setDelayedTrigLevel(DelayedTrigControls &dialog);
    // Instructions the served technician did not understand.
    int notUnderstood() const { return m_notUnderstood; }

private:
    std::unique_ptr<Operator> m_inner;
    BenchLink m_link;
    int m_notUnderstood = 0;
};
