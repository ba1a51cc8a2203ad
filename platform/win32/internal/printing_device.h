#pragma once
// A device that a DC of the drawing calls (gdi.h) may draw on besides windows and bitmaps: the
// printer of printing.cpp. The DC keeps the device for its lifetime; the DC layer asks it for
// its resolution (mapping modes scale by it), its capabilities, and hands it every shape.
//
// GUI thread only.

#include <memory>

#include "platform/win32/gdi.h"

namespace corvane::gdi {

struct DeviceContext;
struct Shape;

class OutputDevice {
public:
    virtual ~OutputDevice() = default;

    // Device pixels per inch.
    virtual int Dpi() const = 0;
    // GetDeviceCaps; 0 for indexes the device does not answer.
    virtual int Caps(int index) const = 0;
    // A shape in device pixels, clip already applied.
    virtual void Draw(const DeviceContext& dc, const Shape& shape) = 0;
    // The DC is being deleted (a running job is abandoned).
    virtual void Closing(HDC dc) = 0;
};

// A new DC drawing on the device.
HDC CreateDeviceDc(std::unique_ptr<OutputDevice> device);
// The device of a DC; null for DCs of windows and bitmaps and for unknown handles.
OutputDevice* DeviceOf(HDC dc);

}  // namespace corvane::gdi
