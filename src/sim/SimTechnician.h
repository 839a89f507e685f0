#pragma once

#include "station/Operator.h"
#include "sim/BenchSignalPath.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DelayedTrigControls;
class SimBench;

// The person at the simulated bench. Every question goes to the inner operator for its answer;
// when the answer is OK or Yes and the text is an instruction (connect, move, set, turn the knob),
// the technician carries it out on the bench. Instructions it cannot read are recorded, so a test of
// a whole run can assert there were none.
class SimTechnician : public Operator
{
public:
    SimTechnician(Operator &inner, SimBench &bench);
    SimTechnician(std::unique_ptr<Operator> inner, SimBench &bench);
    ~SimTechnician() override;

    int ask(const QString &text, int flags, const QString &title) override;
    void info(const QString &text) override;

    // Carries out an instruction the operator confirmed; false (and recorded) when it was not one.
    bool perform(const QString &text, const QString &title);

    Operator &inner() { return *m_inner; }
    // "title: text" of every instruction it did not understand or could not carry out.
    const QStringList &notUnderstood() const { return m_notUnderstood; }
    // One line per action taken, in order ("CH1 <- Calibrator", "calibrator 0.35 V").
    const QStringList &actions() const { return m_actions; }

    // Operates the delayed-trigger dialog as a person watching the screen: moves the level towards the
    // signal until it is barely triggered, then Trig'd; Won't Trig when the level has swept the whole
    // range the dialog started from without a trigger.
    void setDelayedTrigLevel(DelayedTrigControls &dialog);
    // The same, watching the trigger through the function given; returns what was done.
    static QString operateDelayedTrig(DelayedTrigControls &dialog, const std::function<bool()> &triggered);

    // A value written in engineering notation ("350 mV", "-1.5 V", "10.00 ns", " 250 MHz"), scaled to
    // the base unit; the unit text must follow the prefix.
    static std::optional<double> engineeringValue(const QString &text, const QString &unit);

private:
    // True when the text was an instruction or a message it knows.
    bool carryOut(const QString &text, const QString &title);
    bool connectNamed(const QString &name, ScopeInput input);
    bool moveSignal(ScopeInput from, ScopeInput to);
    bool moveSignalAnywhere(ScopeInput to);
    bool setCalibrator(const QString &text);
    bool setGenerator(const QString &text);
    bool correctFrequency(const QString &text);
    bool correctAmplitude(const QString &text);
    bool turnKnob();
    void connect(ScopeInput input, BenchSource source);
    void note(const QString &action) { m_actions.append(action); }
    static bool isKnownMessage(const QString &text);

    std::unique_ptr<Operator> m_owned;
    Operator *m_inner;
    SimBench &m_bench;
    QStringList m_notUnderstood;
    QStringList m_actions;
};
