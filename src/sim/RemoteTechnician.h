#pragma once

#include "framework/Operator.h"

#include <memory>

class DelayedTrigControls;
class PrologixDriver;

// The simulated technician of a bench served over the network (osvanti-pv --serve): the person
// answering stays here, and each instruction they confirm is carried out by the technician at the
// served bench. On any other adapter it only passes the questions on.
class RemoteTechnician : public Operator
{
public:
    RemoteTechnician(std::unique_ptr<Operator> inner, PrologixDriver &driver);
    ~RemoteTechnician() override;

    int ask(const QString &text, int flags, const QString &title) override;
    void info(const QString &text) override;

    // True when the adapter is the served simulated bench.
    bool servedBench() const { return isServedBench(m_driver); }
    static bool isServedBench(const PrologixDriver &driver);
    // Operates the delayed-trigger dialog watching the served oscilloscope; false (the dialog left
    // as it is) on any other adapter.
    bool setDelayedTrigLevel(DelayedTrigControls &dialog);
    // Instructions the served technician did not understand.
    int notUnderstood() const { return m_notUnderstood; }

private:
    std::unique_ptr<Operator> m_inner;
    PrologixDriver &m_driver;
    int m_notUnderstood = 0;
};
