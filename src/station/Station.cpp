#include "station/Station.h"

#include "station/GpibDriver.h"
#include "core/Clock.h"
#include "station/RecordingView.h"
#include "program/ScriptedForms.h"
#include "program/ScriptedPlatform.h"
#include "station/Operator.h"

#include <cstdlib>

Station::Station(std::unique_ptr<Clock> clock, std::unique_ptr<GpibDriver> driver, std::unique_ptr<Operator> op)
    : terminator([](int code) { std::exit(code); })
    , m_clock(std::move(clock))
    , m_driver(std::move(driver))
    , m_operator(std::move(op))
    , m_forms(std::make_unique<ScriptedForms>())
    , m_platform(std::make_unique<ScriptedPlatform>())
    , m_nullView(std::make_unique<RecordingView>())
    , m_view(m_nullView.get())
{
}

Station::~Station() = default;

std::unique_ptr<Operator> Station::setOperator(std::unique_ptr<Operator> op)
{
    std::swap(op, m_operator);
    return op;
}

void Station::setView(MainView *view)
{
    m_view = view ? view : m_nullView.get();
}

void Station::setForms(std::unique_ptr<Forms> forms)
{
    m_forms = std::move(forms);
}

void Station::setPlatform(std::unique_ptr<Platform> platform)
{
    m_platform = std::move(platform);
}
