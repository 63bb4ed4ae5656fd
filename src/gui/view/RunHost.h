#pragma once
// Where the view hands over what needs the full-screen stimulus window: starting a test run
// and showing the recorded flash grid. The run controller and the stimulus window implement it
// and are installed with CBlinkvaleApp::SetRunHost; until then the view says that the run is
// not available.

namespace bv {
class CBlinkvaleDoc;
}

namespace bv::gui {

class CBlinkvaleView;

class RunHost {
public:
    virtual ~RunHost() = default;

    // SPACE or a left double click in `view`, after the view's own steps: the document accepts
    // a measurement, the user agreed to delete an earlier one (the document is empty again), and
    // the colour table is off. The host takes it from showing the stimulus window to updating
    // the view at the end of the run.
    virtual void StartRun(CBlinkvaleDoc& doc, CBlinkvaleView& view) = 0;

    // Keys F and O, Extras > Show Flash Grid, for a document whose record holds flashes: the
    // recorded flash positions full-screen until Esc.
    virtual void ShowFlashGrid(CBlinkvaleDoc& doc) = 0;

    // A test is on the stimulus window (the flash grid does not count).
    virtual bool Running() const = 0;
    // Ends what is on the stimulus window (a test or the flash grid) as ESC does, without a question: before the program
    // closes, so that no run outlives its document or the program.
    virtual void EndRun() = 0;
    // `doc` is about to be destroyed: its run ends first, and nothing touches it afterwards.
    virtual void DocumentClosing(CBlinkvaleDoc& doc) = 0;
};

}  // namespace bv::gui
