#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "twainacquire.h"

// The rules of the Zuvudur, ScanCtrl and TWAIN scanner types that do not depend on a device: the
// source names each type looks for, the Zuvudur library's init values and result reactions, the
// settings made before a TWAIN acquisition, and what the page handler does with a page.
namespace devices {

// --- Zuvudur (types "5", "6", "8") -----------------------------------------------------------------

// The product names the single-sheet or the feeder mode looks for.
const QStringList& zuvudurSourceNames(bool feeder);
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

// --- TWAIN (types "7", "9", "11" to "23") ------------------------------------------------------------

enum class TwainGroup { Flatbed, Feeder, Picture };
// The page handler's group of a scanner type when a page arrives.
TwainGroup twainGroup(int scanType, int adfMode);
// True when the product name is one the type looks for in its group (types "11" to "23"). Types
// "7" and "9" take the default source and match nothing here.
bool twainSourceMatches(int scanType, int adfMode, const QString& productName);
// Types "7" and "9": the source manager's default source.
bool usesDefaultSource(int scanType);

struct PresetValues {
    int brightness = 0;
    int threshold = 0;
    int contrast = 0;
};
// The brightness, threshold and contrast of a scan preset ("1", "2"; anything else: the custom ones).
PresetValues presetValues(const QString& scanPara, int brightness, int threshold, int contrast);
// Everything set before an acquisition of the type.
AcquireSettings twainSettings(int scanType, int adfMode, int bian, const PresetValues& preset);

// What the page handler does to a page before it is saved for recognition.
struct PagePreparation {
    bool grey = true;     // converted to 8-bit grey (false: saved as delivered)
    bool rotate = false;  // by -90 degrees
    bool invert = false;
};
PagePreparation pagePreparation(int scanType, int adfMode);

}  // namespace devices
