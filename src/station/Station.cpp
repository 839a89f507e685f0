#include "station/Station.h"

#include "station/GpibDriver.h"
#include "core/Clock.h"
#include "station/RecordingView.h"
#include "station/Forms.h"
#include "station/Platform.h"
#include "station/Operator.h"

#include <QtGlobal>

Station::Station(std::unique_ptr<Clock> clock, std::unique_ptr<GpibDriver> driver, std::unique_ptr<Operator> op)
    : m_clock(std::move(clock))
    , m_driver(std::move(driver))
    , m_operator(std::move(op))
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

Forms &Station::forms()
{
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
