#pragma once

#include <atomic>
#include <functional>
#include <memory>

struct AppState;
struct BusState;
class Calendar;
class Clock;
class DatabaseSessions;
class Forms;
class GpibDriver;
class MainView;
class Operator;
class Platform;
class RecordCourier;
class RunRecorder;
struct Laboratory;
struct LogState;
struct Roster;
struct ScopeState;
struct TerminalState;
struct TestState;

// The program-wide values and the replaceable parts (bus driver, clock, operator). main() makes one
// and passes it by reference; a test makes a fresh one per case.
// Each subsystem's state is only declared here and held by the station: a unit that uses one includes
// its header, so a change to one state rebuilds that subsystem and its users, not every unit.
class Station
{
    struct States;
    // Made first: the run's record (a state) is dated by the calendar, and the state members below refer
    // into the states.
    std::unique_ptr<Calendar> m_calendar;
    std::unique_ptr<States> m_states;

public:
    Station(std::unique_ptr<Clock> clock, std::unique_ptr<GpibDriver> driver, std::unique_ptr<Operator> op);
    ~Station();
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    Clock &clock() { return *m_clock; }
    // Today and now: the system's calendar unless a test pins another.
    const Calendar &calendar() const { return *m_calendar; }
    void setCalendar(std::unique_ptr<Calendar> calendar);
    GpibDriver &driver() { return *m_driver; }
    Operator &op() { return *m_operator; }
    MainView &view() { return *m_view; }
    // The program's forms (the window's dialogs, the console's, a test's script); whoever makes the station
    // sets them before the first is shown.
    Forms &forms();
    void setForms(std::unique_ptr<Forms> forms);
    // The platform's dialogs (print, save), set as the forms are.
    Platform &platform();
    void setPlatform(std::unique_ptr<Platform> platform);

    // Replaces the operator (the window's message boxes once the window exists); returns the old one.
    std::unique_ptr<Operator> setOperator(std::unique_ptr<Operator> op);
    // The main window (or the console, or a test's recording view); the station does not own it.
    void setView(MainView *view);

    // Called by EndProgram; without one the process exits (ExitProcess). Tests install one that throws.
    std::function<void(int)> terminator;
    // Run by EndProgram before the terminator (the open log is flushed here).
    std::function<void()> beforeEnd;

    AppState &app;
    BusState &bus;
    ScopeState &scope;
    Roster &roster;
    TestState &tests;
    LogState &log;
    TerminalState &terminal;
    // The laboratory that issues certificates, from the settings.
    Laboratory &lab;
    // The record of this run, kept beside the display.
    RunRecorder &results;
    // Carries the spool's records to the results database beside the run; made by the results layer the
    // first time a record is sent, so none exists where no record is.
    std::unique_ptr<RecordCourier> courier;
    // The results database's connections, kept open for the program's commands; made by the results
    // layer at start-up.
    std::unique_ptr<DatabaseSessions> databaseSessions;
    // The signal (SIGINT, SIGTERM, SIGHUP) that asked the program to stop; 0 while none did. Set from
    // another thread.
    std::atomic<int> stopRequested{0};
    // True while the console waits for a line a person types: a stop then ends the program at once,
    // without waiting for the run to reach its own end.
    std::atomic<bool> inputAwaited{false};

private:
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<GpibDriver> m_driver;
    std::unique_ptr<Operator> m_operator;
    std::unique_ptr<Forms> m_forms;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<MainView> m_nullView;
    MainView *m_view;
};
