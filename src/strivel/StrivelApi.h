#pragma once

// What a host needs to use the Strivel control library: the identifiers, the result codes, the
// interfaces behind the pointers the entry points hand out, the entry points' signatures and the
// layout of the per-user control registry. Header only: a host includes it and loads the library at run
// time; it links nothing of Strivel's.

#include <cstdint>

class QWidget;

namespace Strivel {

using HResult = int32_t;

// Result codes, with the values the control run time has always used.
inline constexpr HResult Ok = 0;
inline constexpr HResult OkFalse = 1;   // a "no" that is not a failure (DllCanUnloadNow, a missing stored value)
inline constexpr HResult NotImplemented = static_cast<HResult>(0x80004001u);
inline constexpr HResult NoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult InvalidPointer = static_cast<HResult>(0x80004003u);
inline constexpr HResult Unexpected = static_cast<HResult>(0x8000FFFFu);
inline constexpr HResult InvalidArgument = static_cast<HResult>(0x80070057u);
inline constexpr HResult ClassNotAvailable = static_cast<HResult>(0x80040111u);
inline constexpr HResult RegisterClassFailed = static_cast<HResult>(0x80040201u);
inline constexpr HResult Overflow = static_cast<HResult>(0x800A0006u);
inline constexpr HResult InvalidPropertyValue = static_cast<HResult>(0x800A017Cu);

inline constexpr bool Succeeded(HResult result) { return result >= 0; }

// Identity of the library and its one control.
inline constexpr char ProgId[] = "StrivelLib.LineSeparator";
inline constexpr char ClassName[] = "LineSeparator";
inline constexpr char TypeLibName[] = "StrivelLib";
inline constexpr char ClassId[] = "{13421477-0AE2-11D7-879B-444553540000}";
inline constexpr char DefaultInterfaceId[] = "{E94DEA1A-6EE3-4411-8A0C-7AE50280745D}";
inline constexpr char EventInterfaceId[] = "{15FDEEDE-0F6D-41A3-8724-C83EB4AB6A26}";
inline constexpr char TypeLibId[] = "{13421475-0AE2-11D7-879B-444553540000}";
// The class-object interface every in-process server hands out.
inline constexpr char ClassFactoryInterfaceId[] = "{00000001-0000-0000-C000-000000000046}";

// The per-user control registry: an INI file (QSettings) under the XDG config folder, with the keys
//   ProgID/<ProgID>                  the class id
//   CLSID/<class id>/...             ProgID, Name, InprocServer (the library's path), TypeLib,
//                                    Interface, EventInterface, Control (true)
//   TypeLib/<type library id>/...    Name, InprocServer
//   Interface/<interface id>/...     Name, TypeLib
// Identifiers are written in braces as values, without them inside key paths.
inline constexpr char RegistryFile[] = "ControlRegistry/registry.ini";

// The desktop's direction values and background styles.
enum DirectionEnum : int32_t { Horizontal = 0, Vertical = 1 };
enum BackStyleEnum : int16_t { Transparent = 0, Opaque = 1 };

// The host's store of named 32-bit values, passed in when the control loads or saves its stored set.
class PropertyBag
{
public:
    // Ok with *value set; OkFalse when the name is not in the store; any failure code (a value that is
    // not a number, say) is the host's own and goes back to the host unchanged.
    virtual HResult Read(const char *name, int32_t *value) = 0;
    virtual HResult Write(const char *name, int32_t value) = 0;

protected:
    ~PropertyBag() = default;
};

// One end of a line shape, in twips.
struct LinePoints
{
    float x1;
    float y1;
    float x2;
    float y2;
};

// The control's default interface and the calls its host makes. Sizes and coordinates are in twips.
// The control is a widget: the host owns it like any child widget and frees it with its window.
class LineSeparatorControl
{
public:
    virtual QWidget *widget() = 0;

    virtual uint32_t BackColor() const = 0;
    virtual HResult setBackColor(uint32_t NewBackColor) = 0;
    virtual int32_t Direction() const = 0;
    virtual void setDirection(int32_t NewDirection) = 0;

    // The stored set: load applies BackColor, BackStyle, Direction; save writes what is not a default.
    virtual HResult ReadProperties(PropertyBag &bag) = 0;
    virtual HResult WriteProperties(PropertyBag &bag) = 0;

    // The host's size of the control (the layout runs after each change).
    virtual void setExtent(float width, float height) = 0;
    virtual float extentWidth() const = 0;
    virtual float extentHeight() const = 0;
    // The two line shapes: 1 (Line1) or 2 (Line2).
    virtual LinePoints line(int index) const = 0;

protected:
    ~LineSeparatorControl() = default;
};

// The class object: makes a control for the host.
class ClassFactory
{
public:
    // *object receives the control's interface (DefaultInterfaceId) as a LineSeparatorControl pointer;
    // parent becomes the widget's parent.
    virtual HResult CreateInstance(QWidget *parent, const char *interfaceId, void **object) = 0;
    // Keeps the library in use while locked, with or without controls alive.
    virtual HResult LockServer(bool lock) = 0;

protected:
    ~ClassFactory() = default;
};

// The exported entry points (C linkage), as a host finds them with dlsym.
using DllRegisterServerFunction = HResult (*)();
using DllUnregisterServerFunction = HResult (*)();
using DllGetClassObjectFunction = HResult (*)(const char *classId, const char *interfaceId, void **object);
using DllCanUnloadNowFunction = HResult (*)();

} // namespace Strivel
