#include "settings/ResetCommand.h"

#include <vector>

#include "document/AppState.h"
#include "document/Document.h"
#include "params/FieldRules.h"
#include "settings/PageRules.h"

namespace bv {

void ResetDocument(CBlinkvaleDoc& doc) {
    const bool keepAcquisition = doc.m_acceptsMeasurement == 0;
    doc.m_param.CopySettings(CParam(), keepAcquisition);

    CParam& saved = doc.m_paramSaved;
    for (const char* key : {"integr", "interopt", "irespjmode", "fldynnorm", "dtgate", "windisc", "proc_freq",
                            "imaxdly"}) {
        CopyField(key, doc.m_param, saved);
    }
    if (saved.isphere != 2) {
        saved.fscreen = doc.m_param.fscreen;
        saved.fdisthead = doc.m_param.fdisthead;
        saved.fpixpcm = doc.m_param.fpixpcm;
    }
    CopySheetFields(SheetId::Graphics, doc.m_param, saved);

    const bool measured = doc.m_noMeasurement == 0;
    doc.RefreshRunCopies(false);
    if (measured) doc.ReevaluateMeasurement();

    // Without a run there is no screen to measure the resolution on: it keeps its factory value
    // until the next run sets it (a zero resolution would put every degree at infinity).
    const ScreenRect& screen = doc.m_raw.rcscreen;
    if (screen.right > screen.left && screen.bottom > screen.top) {
        const float resolution = ResolutionFor(screen, doc.m_param.fscreen);
        doc.m_param.fpixpcm = resolution;
        saved.fpixpcm = resolution;
    }
    if (measured) doc.SetModified(true);
}

void ResetParameters(AppState& app, CBlinkvaleDoc* active, ResetChoice choice) {
    if (choice == ResetChoice::ThisDocument) {
        if (active != nullptr) ResetDocument(*active);
        return;
    }
    app.theParam.CopySettings(CParam(), false);
    const std::vector<CBlinkvaleDoc*> documents = app.documents;
    for (CBlinkvaleDoc* doc : documents) ResetDocument(*doc);
}

}  // namespace bv
