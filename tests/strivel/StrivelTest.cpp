// The Strivel control library as a host sees it: loaded with dlopen, reached through its four entry
// points and the interfaces they hand out.
#include "strivel/StrivelApi.h"

#include <QApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPalette>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>

namespace {

using Strivel::HResult;

// The host's conversion failure for a stored value that is not a number.
constexpr HResult kTypeMismatch = static_cast<HResult>(0x800A000Du);
// A code that comes from the host alone, so getting it back from the control shows that the host's
// failure was passed through.
constexpr HResult kDiskFull = static_cast<HResult>(0x800A003Du);

// Opens the library on the first call and keeps the handle for the whole run. Its lock and control
// counts therefore carry over from test to test, and each test has to leave them at zero. RTLD_NOW
// makes an unresolved symbol fail here instead of at a later call, and RTLD_LOCAL keeps the
// library's symbols out of the global scope, so entry() has to fetch them by name.
void *library()
{
    static void *handle = dlopen(OSVANTI_STRIVEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// The cast is unchecked: Function must be the exact signature of the named entry point. A name the
// library does not export gives a null pointer, which the caller must not call.
template <typename Function>
Function entry(const char *name)
{
    return reinterpret_cast<Function>(dlsym(library(), name));
}

// A host's store of named values; a value may be text, which does not read as a number.
class HostBag final : public Strivel::PropertyBag
{
public:
    // Logs the name before looking it up, so missing names appear in reads too. Both a missing
    // name and a text that is no number leave *value untouched; the first answers OkFalse, which
    // lets the control use its default, the second is a failure. An empty string counts as text
    // that is no number.
    HResult Read(const char *name, int32_t *value) override
    {
        reads.append(QByteArray(name));
        if (!values.contains(name))
            return Strivel::OkFalse;
        bool ok = false;
        const int number = values.value(name).toInt(&ok);
        if (!ok)
            return kTypeMismatch;
        *value = number;
        return Strivel::Ok;
    }
    // Logs the attempt first, so writes also holds names whose write failed, while values receives
    // only what succeeded.
    HResult Write(const char *name, int32_t value) override
    {
        writes.append(QByteArray(name));
        if (writeFailure != Strivel::Ok)
            return writeFailure;
        values.insert(QByteArray(name), value);
        return Strivel::Ok;
    }

    // Sorted by name, so it cannot show the order of access; reads and writes keep that order.
    QMap<QByteArray, QVariant> values;
    QList<QByteArray> reads;
    QList<QByteArray> writes;
    // Set to a failure code, it makes each Write fail with that code.
    HResult writeFailure = Strivel::Ok;
};

// Expected end points in twips. The tests fill it by position, so the order of the fields matters.
struct Line
{
    float x1, y1, x2, y2;
};

// Uses EXPECT so that all four coordinates are reported at once, with the label telling which line
// and layout they belong to.
void expectLine(const Strivel::LinePoints &actual, const Line &expected, const char *which)
{
    EXPECT_FLOAT_EQ(actual.x1, expected.x1) << which;
    EXPECT_FLOAT_EQ(actual.y1, expected.y1) << which;
    EXPECT_FLOAT_EQ(actual.x2, expected.x2) << which;
    EXPECT_FLOAT_EQ(actual.y2, expected.y2) << which;
}

class StrivelTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test goes on to call
    // through a null handle.
    void SetUp() override { ASSERT_NE(library(), nullptr) << dlerror(); }

    // Fetches the class object through the exported entry point, as a host does. The pointer comes
    // back as void *, so the cast must name the interface that was asked for. EXPECT is used
    // because ASSERT cannot appear in a function that returns a value.
    Strivel::ClassFactory *classObject()
    {
        void *object = nullptr;
        const auto getClassObject = entry<Strivel::DllGetClassObjectFunction>("DllGetClassObject");
        EXPECT_EQ(getClassObject(Strivel::ClassId, Strivel::ClassFactoryInterfaceId, &object), Strivel::Ok);
        return static_cast<Strivel::ClassFactory *>(object);
    }

    // A control created by class identifier, owned by the test as a host window would own it.
    Strivel::LineSeparatorControl &create(QWidget *parent = nullptr)
    {
        void *object = nullptr;
        EXPECT_EQ(classObject()->CreateInstance(parent, Strivel::DefaultInterfaceId, &object), Strivel::Ok);
        auto *control = static_cast<Strivel::LineSeparatorControl *>(object);
        // Only a control without a parent goes into m_owned. One with a parent is deleted by its
        // parent window, and owning it here as well would delete it twice.
        if (!parent)
            m_owned.emplace_back(control->widget());
        return *control;
    }

    // A control loaded from a stored set, as its host window loads it.
    Strivel::LineSeparatorControl &loaded(HostBag &bag)
    {
        Strivel::LineSeparatorControl &control = create();
        EXPECT_EQ(control.ReadProperties(bag), Strivel::Ok);
        return control;
    }

    // Destroyed with the fixture after each test, which releases the controls and brings the
    // library's count back to zero before the next test.
    std::vector<std::unique_ptr<QWidget>> m_owned;
};

TEST_F(StrivelTest, RegistersAndUnregistersInThePerUserRegistry)
{
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Points the per-user registry at a temporary directory, so the test neither reads nor changes
    // the real one. The old value is put back at the end.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString file = config.filePath(QLatin1String(Strivel::RegistryFile));
    {
        // Another control's entry must survive both calls.
        QSettings other(file, QSettings::IniFormat);
        // QSettings writes pending changes when it is destroyed, so this block has to close before
        // the library opens the same file.
        other.setValue("ProgID/Other.Control", "{00000000-0000-0000-0000-000000000001}");
    }

    EXPECT_EQ(entry<Strivel::DllRegisterServerFunction>("DllRegisterServer")(), Strivel::Ok);
    {
        const QSettings registry(file, QSettings::IniFormat);
        EXPECT_EQ(registry.value("ProgID/StrivelLib.LineSeparator").toString(), "{13421477-0AE2-11D7-879B-444553540000}");
        // The class key stands without braces, while the identifiers stored as values have them.
        const QString cls = "CLSID/13421477-0AE2-11D7-879B-444553540000/";
        // The path is stored with symbolic links resolved, so it does not depend on how the host
        // named the library when loading it.
        EXPECT_EQ(registry.value(cls + "InprocServer").toString(), QFileInfo(OSVANTI_STRIVEL_LIBRARY).canonicalFilePath());
        EXPECT_EQ(registry.value(cls + "ProgID").toString(), "StrivelLib.LineSeparator");
        EXPECT_EQ(registry.value(cls + "Interface").toString(), "{E94DEA1A-6EE3-4411-8A0C-7AE50280745D}");
        EXPECT_EQ(registry.value(cls + "EventInterface").toString(), "{15FDEEDE-0F6D-41A3-8724-C83EB4AB6A26}");
        EXPECT_EQ(registry.value(cls + "TypeLib").toString(), "{13421475-0AE2-11D7-879B-444553540000}");
        EXPECT_TRUE(registry.value(cls + "Control").toBool());
        EXPECT_EQ(registry.value("TypeLib/13421475-0AE2-11D7-879B-444553540000/Name").toString(), "StrivelLib");
    }

    EXPECT_EQ(entry<Strivel::DllUnregisterServerFunction>("DllUnregisterServer")(), Strivel::Ok);
    {
        const QSettings registry(file, QSettings::IniFormat);
        EXPECT_FALSE(registry.contains("ProgID/StrivelLib.LineSeparator"));
        // The ProgID group survives because the other control still has an entry in it; the groups
        // below held nothing else and disappear.
        EXPECT_TRUE(registry.childGroups().contains("ProgID"));
        EXPECT_FALSE(registry.childGroups().contains("CLSID"));
        EXPECT_FALSE(registry.childGroups().contains("TypeLib"));
        EXPECT_FALSE(registry.childGroups().contains("Interface"));
        EXPECT_TRUE(registry.contains("ProgID/Other.Control"));
    }
    qputenv("XDG_CONFIG_HOME", previous);
}

TEST_F(StrivelTest, ClassObjectServesOnlyItsClassAndInterface)
{
    const auto getClassObject = entry<Strivel::DllGetClassObjectFunction>("DllGetClassObject");
    // Starts as a non-null value, so the null found afterwards proves that the failing call
    // cleared it.
    void *object = reinterpret_cast<void *>(1);
    EXPECT_EQ(getClassObject("{00000000-0000-0000-0000-000000000000}", Strivel::ClassFactoryInterfaceId, &object),
              Strivel::ClassNotAvailable);
    EXPECT_EQ(object, nullptr);
    // The class is right here but the interface belongs to the control, not to its class object,
    // so the answer differs from that for an unknown class.
    EXPECT_EQ(getClassObject(Strivel::ClassId, Strivel::DefaultInterfaceId, &object), Strivel::NoInterface);
    EXPECT_EQ(getClassObject(Strivel::ClassId, Strivel::ClassFactoryInterfaceId, nullptr), Strivel::InvalidPointer);
    // The identifier's letters in either case name the same class.
    EXPECT_EQ(getClassObject("{13421477-0ae2-11d7-879b-444553540000}", Strivel::ClassFactoryInterfaceId, &object),
              Strivel::Ok);
    EXPECT_NE(object, nullptr);

    // object still holds the pointer from the successful call above, so this also checks that a
    // refused CreateInstance clears it.
    EXPECT_EQ(classObject()->CreateInstance(nullptr, Strivel::EventInterfaceId, &object), Strivel::NoInterface);
    EXPECT_EQ(object, nullptr);
}

TEST_F(StrivelTest, CanUnloadOnlyWhenNoControlLivesAndNothingLocksIt)
{
    const auto canUnloadNow = entry<Strivel::DllCanUnloadNowFunction>("DllCanUnloadNow");
    // Holds only if earlier tests have released their controls and locks, since the library stays
    // loaded between them.
    EXPECT_EQ(canUnloadNow(), Strivel::Ok);
    {
        QWidget window;
        // The window owns this control, so closing the block destroys both and the count drops.
        create(&window);
        EXPECT_EQ(canUnloadNow(), Strivel::OkFalse);
    }
    EXPECT_EQ(canUnloadNow(), Strivel::Ok);
    // Locking and unlocking go through separate classObject() calls, so the lock count must belong
    // to the library and not to one returned pointer.
    classObject()->LockServer(true);
    EXPECT_EQ(canUnloadNow(), Strivel::OkFalse);
    classObject()->LockServer(false);
    EXPECT_EQ(canUnloadNow(), Strivel::Ok);
}

TEST_F(StrivelTest, UnbalancedUnlocksNeverFreeALockOrAControlStillHeld)
{
    const auto canUnloadNow = entry<Strivel::DllCanUnloadNowFunction>("DllCanUnloadNow");
    // More unlocks than locks: the count stays at zero, it does not go below.
    classObject()->LockServer(false);
    classObject()->LockServer(false);
    // Two unlocks leave the count at 0, so this lock makes it 1. Had they taken it to -2, it would
    // now be -1 and the lock would be lost.
    classObject()->LockServer(true);
    EXPECT_EQ(canUnloadNow(), Strivel::OkFalse);
    {
        QWidget window;
        create(&window);
        // An unlock too many does not cancel the live control.
        classObject()->LockServer(false);
        // The first unlock releases the lock taken above and this one is surplus. Only the live
        // control is left to keep the library loaded.
        classObject()->LockServer(false);
        EXPECT_EQ(canUnloadNow(), Strivel::OkFalse);
    }
    EXPECT_EQ(canUnloadNow(), Strivel::Ok);
}

TEST_F(StrivelTest, EmptyStoredSetGivesTheDefaultHorizontalControl)
{
    HostBag bag;
    Strivel::LineSeparatorControl &control = loaded(bag);
    // The control asks for each name even when the set is empty, and in this order.
    EXPECT_EQ(bag.reads, (QList<QByteArray>{"BackColor", "BackStyle", "Direction"}));
    EXPECT_FLOAT_EQ(control.extentWidth(), 2000.0f);
    EXPECT_FLOAT_EQ(control.extentHeight(), 255.0f);
    expectLine(control.line(1), {0, 127.5f, 2000, 127.5f}, "Line1");
    expectLine(control.line(2), {0, 147.5f, 2000, 147.5f}, "Line2");
    EXPECT_EQ(control.Direction(), 0);
    EXPECT_EQ(control.BackColor(), 0x8000000Fu);

    // Nothing differs from a default, so nothing is written.
    HostBag saved;
    EXPECT_EQ(control.WriteProperties(saved), Strivel::Ok);
    EXPECT_TRUE(saved.values.isEmpty());
}

TEST_F(StrivelTest, DirectionSetsItsFixedSizeAndLaysTheLinesOut)
{
    HostBag bag;
    Strivel::LineSeparatorControl &control = loaded(bag);

    // Vertical swaps the two dimensions, and the offsets 127.5 and 147.5 now count from the left
    // edge.
    control.setDirection(1);
    EXPECT_FLOAT_EQ(control.extentWidth(), 255.0f);
    EXPECT_FLOAT_EQ(control.extentHeight(), 2000.0f);
    expectLine(control.line(1), {127.5f, 0, 127.5f, 2000}, "Line1 vertical");
    expectLine(control.line(2), {147.5f, 0, 147.5f, 2000}, "Line2 vertical");

    // Any other value is kept, but nothing moves.
    control.setDirection(2);
    EXPECT_EQ(control.Direction(), 2);
    EXPECT_FLOAT_EQ(control.extentWidth(), 255.0f);
    EXPECT_FLOAT_EQ(control.extentHeight(), 2000.0f);
    expectLine(control.line(1), {127.5f, 0, 127.5f, 2000}, "Line1 after 2");
    HostBag saved;
    control.WriteProperties(saved);
    // The two colour properties are still at their defaults, so the odd direction is the only
    // entry written.
    EXPECT_EQ(saved.values, (QMap<QByteArray, QVariant>{{"Direction", 2}}));
}

TEST_F(StrivelTest, HostResizeRunsTheLayoutAndTheSameDirectionRestoresTheSize)
{
    HostBag bag;
    Strivel::LineSeparatorControl &control = loaded(bag);

    // Half of 100 is 50, and the second line is at 70: the gap of 20 stays fixed and does not
    // scale with the height.
    control.setExtent(3000, 100);
    expectLine(control.line(1), {0, 50, 3000, 50}, "Line1 3000x100");
    expectLine(control.line(2), {0, 70, 3000, 70}, "Line2 3000x100");

    // The direction is already 0. Setting it again must still apply the fixed size, so the setter
    // cannot return early on an equal value.
    control.setDirection(0);
    EXPECT_FLOAT_EQ(control.extentWidth(), 2000.0f);
    EXPECT_FLOAT_EQ(control.extentHeight(), 255.0f);
    expectLine(control.line(1), {0, 127.5f, 2000, 127.5f}, "Line1 restored");

    // A size the host gives in pixels arrives in twips once the control is on screen.
    QWidget *widget = control.widget();
    // Shown before the resize, because Qt holds back the resize event of a hidden widget until it
    // is shown.
    widget->show();
    widget->resize(200, 10);
    const float width = 200.0f * 1440.0f / static_cast<float>(widget->logicalDpiX());
    const float height = 10.0f * 1440.0f / static_cast<float>(widget->logicalDpiY());
    EXPECT_FLOAT_EQ(control.extentWidth(), width);
    expectLine(control.line(1), {0, height / 2, width, height / 2}, "Line1 pixel resize");
}

TEST_F(StrivelTest, StoredSetRoundTripsInItsOrder)
{
    HostBag original;
    // Each value differs from its default, so all three have to be written back below.
    original.values = {{"BackColor", 0x000000FF}, {"BackStyle", 0}, {"Direction", 1}};
    Strivel::LineSeparatorControl &first = loaded(original);
    EXPECT_EQ(first.BackColor(), 0x000000FFu);
    EXPECT_FLOAT_EQ(first.extentWidth(), 255.0f);

    HostBag saved;
    EXPECT_EQ(first.WriteProperties(saved), Strivel::Ok);
    // Compared through the log, since the map of values sorts its keys and would hide a changed
    // order.
    EXPECT_EQ(saved.writes, (QList<QByteArray>{"BackColor", "BackStyle", "Direction"}));
    EXPECT_EQ(saved.values, original.values);

    Strivel::LineSeparatorControl &second = loaded(saved);
    EXPECT_EQ(second.BackColor(), 0x000000FFu);
    EXPECT_EQ(second.Direction(), 1);
    EXPECT_FLOAT_EQ(second.extentHeight(), 2000.0f);

    // Back at its defaults, the control writes nothing again.
    second.setDirection(0);
    EXPECT_EQ(second.setBackColor(0x8000000Fu), Strivel::Ok);
    HostBag defaults;
    // The background style goes back to its default through a stored set. The two names left out
    // are at their defaults already, so nothing remains to be written.
    defaults.values = {{"BackStyle", 1}};
    EXPECT_EQ(second.ReadProperties(defaults), Strivel::Ok);
    HostBag none;
    second.WriteProperties(none);
    EXPECT_TRUE(none.values.isEmpty());
}

TEST_F(StrivelTest, FailuresGoBackToTheHostUnchanged)
{
    struct Case
    {
        const char *key;
        QVariant value;
        HResult expected;
    };
    // The cases tell three failures apart. Text fails in the host's conversion; 70000 does not fit
    // 16 bits and gives Overflow before it is judged as a style; 5 fits but is no valid style. The
    // last colour is cast because the bag hands out signed 32-bit values.
    const Case cases[] = {
        {"BackColor", "grey", kTypeMismatch},
        {"BackStyle", "opaque", kTypeMismatch},
        {"Direction", "", kTypeMismatch},
        {"BackStyle", 70000, Strivel::Overflow},
        {"BackStyle", 5, Strivel::InvalidPropertyValue},
        {"BackColor", static_cast<int>(0x80000063u), Strivel::InvalidPropertyValue},
    };
    for (const Case &c : cases) {
        // A new bag and control for each case, so the named property is the only one stored and
        // the result can come from nothing else.
        HostBag bag;
        bag.values.insert(c.key, c.value);
        Strivel::LineSeparatorControl &control = create();
        EXPECT_EQ(control.ReadProperties(bag), c.expected) << c.key << " " << c.value.toString().toStdString();
    }

    HostBag failing;
    failing.writeFailure = kDiskFull;
    Strivel::LineSeparatorControl &control = create();
    // Moves one property off its default. Otherwise WriteProperties would have nothing to write
    // and would not meet the failure.
    control.setDirection(1);
    EXPECT_EQ(control.WriteProperties(failing), kDiskFull);
    EXPECT_EQ(control.setBackColor(0x80000063u), Strivel::InvalidPropertyValue);
    // A refused colour leaves the old one in place.
    EXPECT_EQ(control.BackColor(), 0x8000000Fu);
}

TEST_F(StrivelTest, DrawsTwoLinesInTheirSystemColoursOnItsBackground)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette green = window.palette();
    // Green differs from the red given to both controls, so a pixel tells whether the control
    // painted its own background or let the window show through.
    green.setColor(QPalette::Window, Qt::green);
    window.setPalette(green);
    window.resize(300, 100);

    HostBag opaque;
    // No style is stored here, so this control relies on the default being opaque.
    opaque.values = {{"BackColor", 0x000000FF}};
    Strivel::LineSeparatorControl &red = create(&window);
    red.ReadProperties(opaque);
    HostBag transparent;
    transparent.values = {{"BackColor", 0x000000FF}, {"BackStyle", 0}};
    Strivel::LineSeparatorControl &clear = create(&window);
    clear.ReadProperties(transparent);
    // Moved clear of the first control, whose 255 twips are 17 pixels at 96 dpi.
    clear.widget()->move(0, 50);
    window.show();

    const QImage image = window.grab().toImage();
    const QPalette palette = QApplication::palette();
    const int dpi = red.widget()->logicalDpiY();
    // At 96 dpi the lines fall at 8.5 and 9.83 pixels, so rounding down gives rows 8 and 9. At a
    // low resolution both could land on one row, and the colour checks would then contradict each
    // other; the assertion below stops the test in that case.
    const int line1 = static_cast<int>(std::floor(127.5 * dpi / 1440));
    const int line2 = static_cast<int>(std::floor(147.5 * dpi / 1440));
    ASSERT_NE(line1, line2);
    const QRgb inactiveCaption = palette.color(QPalette::Inactive, QPalette::Dark).rgb();
    // Row 1 lies above both lines, so it shows the background alone.
    EXPECT_EQ(image.pixel(5, 1), QColor(Qt::red).rgb());
    EXPECT_EQ(image.pixel(5, line1), inactiveCaption);
    EXPECT_EQ(image.pixel(5, line2), palette.color(QPalette::Active, QPalette::Base).rgb());
    // The same row in the lower control: its stored red is ignored because the style is
    // transparent.
    EXPECT_EQ(image.pixel(5, 50 + 1), QColor(Qt::green).rgb());
    // Transparency affects only the background; the line is still drawn in its own colour.
    EXPECT_EQ(image.pixel(5, 50 + line1), inactiveCaption);
}

} // namespace
