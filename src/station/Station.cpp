/*
 * Builds the station and hands out its parts. The subsystem states sit together in one heap block,
 * and the constructor binds the public references to its members, so those stay valid as long as
 * the station lives. Clock, driver and operator arrive with the constructor, while forms and
 * platform start empty and must be set before they are asked for. The view is only borrowed, with
 * an owned recording view standing in until a real one is set.
 */
#include "station/Station.h"

#include "station/AppState.h"
#include "station/BusState.h"
#include "station/DatabaseSessions.h"
#include "station/Laboratory.h"
#include "station/LogState.h"
#include "station/RecordCourier.h"
#include "station/Roster.h"
#include "station/RunRecorder.h"
#include "station/ScopeState.h"
#include "station/TerminalState.h"
#include "station/TestState.h"

#include "station/GpibDriver.h"
#include "core/Clock.h"
#include "core/RealCalendar.h"
#include "station/RecordingView.h"
#include "station/Forms.h"
#include "station/Platform.h"
#include "station/Operator.h"

#include <QtGlobal>

struct Station::States
{
    AppState app;
    BusState bus;
    ScopeState scope;
    Roster roster;
    TestState tests;
    LogState log;
    TerminalState terminal;
    Laboratory lab;
    RunRecorder results;
};

Station::Station(std::unique_ptr<Clock> clock, std::unique_ptr<GpibDriver> driver, std::unique_ptr<Operator> op)
    : m_calendar(std::make_unique<RealCalendar>())
    , m_states(std::make_unique<States>())
    , app(m_states->app)
    , bus(m_states->bus)
    , scope(m_states->scope)
    , roster(m_states->roster)
    , tests(m_states->tests)
    , log(m_states->log)
    , terminal(m_states->terminal)
    , lab(m_states->lab)
    , results(m_states->results)
    , m_clock(std::move(clock))
    , m_driver(std::move(driver))
    , m_operator(std::move(op))
    , m_nullView(std::make_unique<RecordingView>())
    , m_view(m_nullView.get())
{
    // The record's times are the calendar's, whichever calendar the station has at the time.
    results.setWallClock([this] { return m_calendar->now(); });
}

// Defaulted here because the unique_ptr members need the complete types they delete, and the
// header only declares those.
Station::~Station() = default;

std::unique_ptr<Operator> Station::setOperator(std::unique_ptr<Operator> op)
{
    // After the swap the parameter holds the previous operator, so the caller receives its
    // ownership.
    std::swap(op, m_operator);
    return op;
}

void Station::setCalendar(std::unique_ptr<Calendar> calendar)
{
    // The previous calendar is destroyed here, so a reference taken earlier from calendar() must
    // not be kept.
    m_calendar = std::move(calendar);
}

void Station::setView(MainView *view)
{
    // Null brings back the recording view, so view() has an object to refer to.
    m_view = view ? view : m_nullView.get();
}

Forms &Station::forms()
{
    // qFatal ends the program, so the dereference below is not reached with a null pointer.
    if (!m_forms)
        qFatal("The station's forms were asked for before any were set.");
    return *m_forms;
}

Platform &Station::platform()
{
    if (!m_platform)
        qFatal("The station's platform was asked for before any was set.");
    return *m_platform;
}

void Station::setForms(std::unique_ptr<Forms> forms)
{
    m_forms = std::move(forms);
}

void Station::setPlatform(std::unique_ptr<Platform> platform)
{
    m_platform = std::move(platform);
}
