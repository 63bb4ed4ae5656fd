#pragma once
// CBlinkvaleDoc: one measurement — the settings it was taken with, the raw record of one run,
// the comment and the password of its file — with the flags and counters that decide what the
// user may do with it, and the save and read bookkeeping around the file format.

#include <optional>
#include <string>

#include "analysis/Dense.h"
#include "analysis/RawData.h"
#include "document/DocumentFile.h"
#include "document/PasswordEntry.h"
#include "params/Param.h"
#include "testrun/Flash.h"
#include "util/AtomicFile.h"

namespace bv {

class AppState;

// The run-related values the engine, the run controller and the view use during and after a run.
struct RunCopy {
    int32_t nflashy = 0, nflashx = 0, nscan = 0, njump = 0, dyntidf = 0, iseptime = 0;
    float ftimemax = 0;
    int32_t integr = 0, isense = 0;
    float pi = 3.14159274f;
    float fring = 0;
    int32_t iautomode = 0, iautogrid = 0, irepeatm = 0, idynmode = 0, lfldytime = 0;
    float fldynnorm = 0, fdynjump = 0;
};

enum class SaveResult { Saved, NotNeeded, Cancelled, Failed };

// The save dialog's default extension: a name without one gets ".vft".
std::string WithDefaultExtension(const std::string& path);



class CBlinkvaleDoc {
public:
    explicit CBlinkvaleDoc(AppState& app);
    ~CBlinkvaleDoc();
    CBlinkvaleDoc(const CBlinkvaleDoc&) = delete;
    CBlinkvaleDoc& operator=(const CBlinkvaleDoc&) = delete;

    // File New. `counterFrequency` is the high-resolution clock's counts per second (0 when
    // unknown). False when an empty new document already exists: nothing is created then.
    bool OnNewDocument(double counterFrequency);

    // File Open: reads, verifies and takes over a file, asking for its password when needed.
    // Refusals are shown through the prompt; false leaves the document as it was.
    bool OnOpenDocument(const std::string& path);

    // File Save and File Save As (enabled only while CanSave()).
    SaveResult OnFileSave();
    SaveResult OnFileSaveAs();
    bool CanSave() const { return m_evaluated != 0; }
    // The name Save As proposes: "Blinkvale%d.vft" with the next saved-measurement number.
    std::string ProposedFileName() const;

    bool RefreshRunCopies(bool convertTexts);
    // Called when a run has ended and been evaluated: the engine's final flash size and its size
    // at full brightness.
    void StoreRunResults(float finalFlashSize, float fullBrightnessSize);
    // The user agreed to delete the present measurement before a new run.
    void ConfirmDeleteMeasurement();
    // A run has been evaluated: the document holds a measurement now.
    void MarkEvaluatedRun();

    // The maps from the record as it stands (after an evaluation, a read or a save).
    bool RebuildMaps();
    // Re-evaluates the measurement with the snapshot's evaluation settings, then rebuilds the
    // maps (changed analysis settings, reset, load of a dynamic-mode record).
    void ReevaluateMeasurement();
    // The analysis settings of `source` applied to a document that holds a measurement, as the
    // analysis sheet does: working set, the snapshot's analysis values (calibration only without
    // spherical correction), refresh, re-evaluation and maps; the document becomes modified.
    void ApplyAnalysisSettings(const CParam& source);

    // A copy of the evaluated measurement for the time until it is saved, written (replacing
    // an earlier copy) to `path`, readable by the user alone. Enciphered when encryption is on
    // and a password is known — the session password, or the one the document was opened or
    // saved with — else plain. The document, its counters and flags stay as they are.
    WriteResult WriteRecoveryCopy(const std::string& path);
    // After OnOpenDocument of a recovery copy: an unsaved new measurement again (no file name,
    // modified; Save asks for a name and numbers it as a new measurement).
    void TakeAsRecovered();

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    const std::string& PathName() const { return m_pathName; }

    AppState& app;
    PasswordBlock m_password{};
    int32_t m_version = kDocumentVersion;
    int32_t m_encrypted = 0;
    RunCopy m_run;
    CParam m_param;
    CParam m_paramSaved;
    CRawdata m_raw;
    CDense m_dense;
    // The test-run engine: grid, sequence, stimulus drawing and focus thread of this document's run.
    CFlash m_flash;
    std::string m_ipaddrText;
    std::string m_userText;
    std::string m_fileName;
    int32_t m_acceptsMeasurement = 0;
    int32_t m_noMeasurement = 0;
    int32_t m_evaluated = 0;
    int32_t m_newFile = 1;

private:
    // The write of the file and everything around it; `mode` decides whether an existing
    // file may be replaced.
    SaveResult SaveTo(const std::string& path, Replace mode);
    // Asks for the document password and writes it over the start of m_password.
    bool AskDocumentPassword();
    void FillRandom(uint8_t* data, size_t n);
    bool SessionPasswordInUse() const;
    void ShowError(const std::string& text, const std::string& title);

    std::string m_pathName;
    bool m_modified = false;
    // Whether m_password holds a password the user entered or opened the file with in this run.
    bool m_passwordKnown = false;
};

}  // namespace bv
