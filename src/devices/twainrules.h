#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "twainacquire.h"

// The rules of the Zuvudur and TWAIN scanners that do not depend on a device: the Zuvudur library's
// init values and result reactions, and the settings made before a TWAIN acquisition. What differs
// by scanner type (source names, page group, pixel type, frame, turns) is the scanner-type table's;
// the caller hands its row's values in.
namespace devices {

// --- Zuvudur ------------------------------------------------------------------------------------------

// The ten values after the window handle of FzScannerInit.
std::array<int32_t, 10> fzScannerInitValues(bool feeder, int bian, int brightness, int contrast);

// What the run does for a result of FzScanAndRecog.
struct FzReaction {
    QString pageMessage;  // written to the page's message slot (empty: nothing)
    bool abortFlag = false;
    QString messageBox;     // shown with the caption "发票扫描" (empty: none)
    bool paperOut = false;  // PaperOutFlag := 1 and the notification
    bool window = true;     // the page's review window opens
    bool loopGoesOn = false;
    bool countMessage = false;      // "共扫描n张" after the page
    bool terminateAndStop = false;  // single sheet: FzTerminate, then a silent stop
    bool silentStop = false;        // single sheet: a silent stop without FzTerminate
};
FzReaction fzReaction(int32_t result, bool feeder);

// --- TWAIN ---------------------------------------------------------------------------------------------

struct PresetValues {
    int brightness = 0;
    int threshold = 0;
    int contrast = 0;
};
// The brightness, threshold and contrast of a scan preset ("1", "2"; anything else: the custom ones).
PresetValues presetValues(const QString& scanPara, int brightness, int threshold, int contrast);
// Everything set before an acquisition: the type's pixel type and frame (inches) in this mode.
AcquireSettings twainSettings(bool blackWhite, const QRectF& frameInches, int adfMode, const PresetValues& preset);

// What the page handler does to a page before it is saved for recognition.
struct PagePreparation {
    bool grey = true;     // converted to 8-bit grey (false: saved as delivered)
    bool rotate = false;  // by -90 degrees
    bool invert = false;
};

}  // namespace devices
