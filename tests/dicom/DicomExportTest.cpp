// The DICOM visual-field object: which eye, which map value a position gets, and a whole
// measurement written and read back with DCMTK, its catch trials and located blind spot too.

#include <gtest/gtest.h>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "Laterality.h"
#include "VisualFieldDicom.h"
#include "VisualFieldExam.h"
#include "analysis/BlindSpot.h"
#include "analysis/Dense.h"
#include "analysis/Reliability.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "platform/Prompt.h"
#include "platform/SystemInfo.h"
#include "testrun/SimulatedObserver.h"
#include "testrun/VirtualRun.h"

namespace bv::dicom {
namespace {

// The eye is named only when a whole word for exactly one eye appears, in English or German and in
// any case; naming both eyes, or a word only embedded in a longer one, gives no eye.
TEST(Laterality, TheCommentNamesTheEyeOnlyByWholeWordsAndWithoutContradiction) {
    const struct {
        const char* comment;
        std::optional<Eye> eye;
    } cases[] = {
        {"right eye", Eye::Right},
        {"Left eye, after lunch", Eye::Left},
        {"Auge: LINKS", Eye::Left},
        {"rechtes Auge", Eye::Right},
        {"mit dem linken Auge", Eye::Left},
        {"left first, then right", std::nullopt},  // both named: no guess
        {"", std::nullopt},
        {"copyright 2026, bright room", std::nullopt},  // not whole words
        {"Rechtsanwalt", std::nullopt},
        {"left\nsecond line", Eye::Left},
        {"\xc3\xbcrechts", std::nullopt},  // glued to a non-ASCII letter: part of another word
    };
    for (const auto& c : cases) EXPECT_EQ(EyeNamedIn(c.comment), c.eye) << c.comment;
    // ParseEye accepts the English words in either case, but not the German "links" that
    // EyeNamedIn does find in a comment.
    EXPECT_EQ(ParseEye("LEFT"), Eye::Left);
    EXPECT_EQ(ParseEye("right"), Eye::Right);
    EXPECT_EQ(ParseEye("links"), std::nullopt);
}

// The order of precedence is: the eye given, then the located blind spot, then the comment. A
// warning is produced only when the winner is contradicted by the located blind spot, or when the
// located blind spot overrules the comment; a comment contradicting a given eye is ignored
// silently.
TEST(Laterality, TheLocatedBlindSpotComesBeforeTheCommentAndOverrulesItWithAWarning) {
    const std::optional<Eye> none;
    const struct {
        const char* what;
        std::optional<Eye> given, located;
        const char* comment;
        std::optional<Eye> eye;
        const char* warning;  // part of the one warning, or nullptr for none
    } cases[] = {
        {"the comment alone", none, none, "linkes Auge", Eye::Left, nullptr},
        {"the located blind spot alone", none, Eye::Right, "", Eye::Right, nullptr},
        {"both agree", none, Eye::Right, "rechts", Eye::Right, nullptr},
        {"the comment names the other eye", none, Eye::Right, "left eye", Eye::Right,
         "The comment names the left eye, but the blind spot located during the test shows the right eye; exported "
         "as the right eye."},
        {"given over the comment, as before", Eye::Left, none, "right eye", Eye::Left, nullptr},
        {"given against the located blind spot", Eye::Left, Eye::Right, "", Eye::Left,
         "The eye given is the left, but the blind spot located during the test shows the right eye"},
        {"given and located agree, the comment is ignored", Eye::Left, Eye::Left, "right eye", Eye::Left, nullptr},
        {"nobody says", none, none, "no word", none, nullptr},
        {"a comment naming both", none, none, "left, then right", none, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LateralityChoice choice = ChooseLaterality(c.given, c.located, c.comment);
        EXPECT_EQ(choice.eye, c.eye);
        if (c.warning == nullptr) {
            EXPECT_TRUE(choice.warnings.empty()) << choice.warnings.front();
        } else {
            ASSERT_EQ(choice.warnings.size(), 1u);
            EXPECT_NE(choice.warnings[0].find(c.warning), std::string::npos) << choice.warnings[0];
        }
    }
}

// A map value of 1 reads as 0 dB and 0.1 reads as −10 dB, matching the labels of the legend; zero,
// negative and NaN values all read as the floor of −99.9.
TEST(RelativeDecibels, ReadsAsTheLegendLabelsTheMap) {
    EXPECT_DOUBLE_EQ(RelativeDecibels(1.0f), 0.0);
    EXPECT_DOUBLE_EQ(RelativeDecibels(0.0f), -99.9);
    EXPECT_DOUBLE_EQ(RelativeDecibels(0.5f), -3.0);
    EXPECT_DOUBLE_EQ(RelativeDecibels(0.1f), -10.0);
    EXPECT_DOUBLE_EQ(RelativeDecibels(NAN), -99.9);
    EXPECT_DOUBLE_EQ(RelativeDecibels(-0.5f), -99.9);
}

// A 2 × 2 map over a 3 × 3 corner grid 100 pixels apart; values 0.1, 0.2 / 0.3, 0.4.
CDense SmallMap() {
    // The corners are stored row by row, with x = 100·j and y = 100·i. The cell in row r and
    // column c therefore has its centre at (50 + 100c, 50 + 100r) and takes fsensmap[2r + c].
    CDense d;
    d.nmapcols = 2;
    d.nmaprows = 2;
    d.ncorncols = 3;
    d.ncornrows = 3;
    d.fsensmap = {0.1f, 0.2f, 0.3f, 0.4f};
    d.frtmap = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d.corners.push_back(MapPoint{100 * j, 100 * i});
    return d;
}

TEST(SensitivityAt, TakesTheNearestCellAndTheMeanOfEquallyNearOnes) {
    const CDense d = SmallMap();
    // At (140, 60) the nearest centre is (150, 50), which is cell 0.2. At (100, 100) all four
    // centres are 70.7 away, so the mean is 0.25. At (100, 50) cells 0.1 and 0.2 tie, giving 0.15.
    EXPECT_FLOAT_EQ(*SensitivityAt(d, 50, 50), 0.1f);    // a cell's centre
    EXPECT_FLOAT_EQ(*SensitivityAt(d, 140, 60), 0.2f);   // inside the top right cell
    EXPECT_FLOAT_EQ(*SensitivityAt(d, 40, 180), 0.3f);
    EXPECT_FLOAT_EQ(*SensitivityAt(d, 900, 900), 0.4f);  // beyond the map: the nearest cell
    EXPECT_FLOAT_EQ(*SensitivityAt(d, 100, 100), 0.25f); // the corner all four share
    EXPECT_FLOAT_EQ(*SensitivityAt(d, 100, 50), 0.15f);  // the edge two share
    // An empty map has no cell to take, so the result is empty rather than a value.
    EXPECT_EQ(SensitivityAt(CDense{}, 0, 0), std::nullopt);
}

// Shows nothing and refuses every request, so an export run here never waits for input. A password
// or save path asked for gets no answer.
class QuietPrompt final : public Prompt {
public:
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    std::optional<std::string> AskPassword(bool) override { return std::nullopt; }
    std::optional<std::string> AskSavePath(const std::string&) override { return std::nullopt; }
};

class DicomExport : public ::testing::Test {
protected:
    // The member initialisers use dir, prompt and system, so these must stay declared before app,
    // and app before doc; members are built in declaration order.
    DicomExport() : app(prompt, system, (dir / "unused.ini").string()), doc(app) {
        std::filesystem::create_directories(dir);
        ObserverSettings settings;
        settings.eye = bv::Eye::kLeft;
        // The scotoma centred at (−10, 5) is the point the first export test measures its
        // distances from; seed 77 makes the simulated answers repeat from run to run.
        settings.scotomas.push_back(Scotoma{-10, 5, 6, 1});
        Simulate(doc, true, settings, 77);
        // The comment names the left eye, which is the eye the tests expect when no option gives
        // one.
        doc.m_paramSaved.comment = "Linkes Auge, Sprechstunde Dr. Beispiel";
    }
    ~DicomExport() override { std::filesystem::remove_all(dir); }

    // A test of the left eye on a 6-row grid scanned twice, with or without catch trials.
    static void Simulate(CBlinkvaleDoc& d, bool catchTrials, const ObserverSettings& settings, uint64_t seed) {
        EXPECT_TRUE(d.OnNewDocument(1e9));
        d.m_param.iautogrid = 0;
        d.m_param.nflashy = 6;
        d.m_param.nscan = 2;
        d.m_param.icatch = catchTrials ? 1 : 0;
        // Runs after the parameters are changed and before the run starts.
        d.RefreshRunCopies(true);
        VirtualRunOptions options;
        // A fixed wall-clock start, together with the fixed seed, makes the recorded run the same
        // each time.
        options.wallStart = 1767225600;
        SimulatedObserver observer(settings, options.screen, d.m_param.fscreen, d.m_param.fdisthead, seed);
        VirtualRun run(observer, options);
        EXPECT_TRUE(run.Run(d).completed);
    }

    int exports = 0;

    // Each call writes to a new numbered path, because the export refuses to overwrite a file.
    // Write and load failures are reported through EXPECT, and the file is returned in any case.
    std::unique_ptr<DcmFileFormat> WriteAndRead(const DicomExportOptions& o, const CBlinkvaleDoc* from = nullptr,
                                                std::vector<std::string>* warnings = nullptr) {
        // An export never replaces a file: each one gets a name of its own.
        const std::string path = (dir / ("out" + std::to_string(++exports) + ".dcm")).string();
        const Status s = WriteVisualFieldDicom(from != nullptr ? *from : doc, o, path, warnings);
        EXPECT_TRUE(s.ok) << s.message;
        auto file = std::make_unique<DcmFileFormat>();
        EXPECT_TRUE(file->loadFile(path.c_str()).good());
        return file;
    }

    static std::string Text(DcmItem& item, const DcmTagKey& tag) {
        OFString value;
        // "<absent>" keeps a missing tag apart from one present with an empty value, which the
        // anonymous-mode test relies on.
        return item.findAndGetOFString(tag, value).good() ? std::string(value.c_str()) : std::string("<absent>");
    }
    // Returns −1 for a missing tag, so a test expecting a count notices when the tag is absent.
    static int Quantity(DcmItem& item, const DcmTagKey& tag) {
        Uint16 value = 0;
        return item.findAndGetUint16(tag, value).good() ? value : -1;
    }
    // Expects the sequence to hold exactly one item. Otherwise it records a failure and returns a
    // shared static empty item, so later lookups fail as checks instead of crashing.
    static DcmItem& Only(DcmItem& item, const DcmTagKey& sequence) {
        DcmSequenceOfItems* seq = nullptr;
        EXPECT_TRUE(item.findAndGetSequence(sequence, seq).good());
        EXPECT_TRUE(seq != nullptr && seq->card() == 1);
        static DcmItem empty;
        return seq != nullptr && seq->card() == 1 ? *seq->getItem(0) : empty;
    }
    // "CODE/SCHEME" of each item of a code sequence.
    static std::vector<std::string> Codes(DcmItem& item, const DcmTagKey& sequence) {
        std::vector<std::string> out;
        DcmSequenceOfItems* seq = nullptr;
        if (!item.findAndGetSequence(sequence, seq).good() || seq == nullptr) return out;
        for (unsigned long k = 0; k < seq->card(); ++k)
            out.push_back(Text(*seq->getItem(k), DCM_CodeValue) + "/" + Text(*seq->getItem(k), DCM_CodingSchemeDesignator));
        return out;
    }

    // The process id in the name keeps concurrent test processes out of each other's directories;
    // the destructor removes the directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bv-dicom-" + std::to_string(::getpid()));
    QuietPrompt prompt;
    FixedSystemInfo system{std::string("tester"), std::string("127.0.0.1")};
    AppState app;
    CBlinkvaleDoc doc;
};

TEST_F(DicomExport, EveryGridPositionComesBackWithItsAnswerAndTheMapValue) {
    auto file = WriteAndRead(DicomExportOptions{});
    DcmDataset& ds = *file->getDataset();
    EXPECT_EQ(Text(ds, DCM_SOPClassUID), "1.2.840.10008.5.1.4.1.1.80.1");
    EXPECT_EQ(Text(ds, DCM_MeasurementLaterality), "L");  // from the comment

    const VisualFieldExam exam = ExamOf(doc);
    // One test point per grid position per scan; with 6 rows and 2 scans, that is 12 times the
    // column count.
    const size_t expected = static_cast<size_t>(doc.m_raw.nscans) * doc.m_raw.nrows * doc.m_raw.ncols;
    ASSERT_EQ(exam.points.size(), expected);
    DcmSequenceOfItems* points = nullptr;
    ASSERT_TRUE(ds.findAndGetSequence(DCM_VisualFieldTestPointSequence, points).good());
    ASSERT_EQ(points->card(), expected);
    int seen = 0, blind = 0, far = 0, notSeenInside = 0;
    double dbInside = 0, dbFar = 0;
    for (size_t i = 0; i < expected; ++i) {
        DcmItem& item = *points->getItem(static_cast<unsigned long>(i));
        const TestPoint& p = exam.points[i];
        Float32 x = 0, y = 0, db = 0;
        ASSERT_TRUE(item.findAndGetFloat32(DCM_VisualFieldTestPointXCoordinate, x).good());
        ASSERT_TRUE(item.findAndGetFloat32(DCM_VisualFieldTestPointYCoordinate, y).good());
        ASSERT_TRUE(item.findAndGetFloat32(DCM_SensitivityValue, db).good());
        EXPECT_FLOAT_EQ(x, static_cast<float>(p.xDeg));
        EXPECT_FLOAT_EQ(y, static_cast<float>(p.yDeg));
        EXPECT_FLOAT_EQ(db, static_cast<float>(p.sensitivityDb));
        // The point's slot leads back to the flash it came from, whose hit flag decides SEEN or
        // NOT SEEN.
        const FlashRecord& f = doc.m_raw.flashes[static_cast<size_t>(p.slot)];
        EXPECT_EQ(Text(item, DCM_StimulusResults), f.ihit > 0 ? "SEEN" : "NOT SEEN");
        seen += f.ihit > 0;
        // Inside the scotoma flashes are missed, and the map is lower there than far from it.
        const double fromScotoma = std::hypot(p.xDeg + 10, p.yDeg - 5);
        if (fromScotoma < 3) {
            ++blind;
            notSeenInside += Text(item, DCM_StimulusResults) == "NOT SEEN";
            dbInside += db;
        } else if (fromScotoma > 15) {
            ++far;
            dbFar += db;
        }
        Float64 rt = 0;
        // The private element (0029,1001) holds the reaction time in milliseconds and is present
        // only for hits; for example, a drt of 0.42 s is stored as 420.
        const bool hasRt = item.findAndGetFloat64(DcmTagKey(0x0029, 0x1001), rt).good();
        EXPECT_EQ(hasRt, f.ihit > 0);
        if (hasRt) {
            EXPECT_DOUBLE_EQ(rt, f.drt * 1000.0);
        }
    }
    EXPECT_GT(seen, static_cast<int>(expected) / 2);
    ASSERT_GT(blind, 0);
    ASSERT_GT(far, 0);
    std::printf("mean dB in the scotoma %.2f, far from it %.2f\n", dbInside / blind, dbFar / far);
    // The mean inside the scotoma must be more than 2 dB below the mean far from it.
    EXPECT_LT(dbInside / blind, dbFar / far - 2.0);
    // A false press may land on a flash there; most must be missed.
    EXPECT_GE(notSeenInside * 5, blind * 4) << notSeenInside << " of " << blind;
    Float32 duration = 0;
    ASSERT_TRUE(ds.findAndGetFloat32(DCM_VisualFieldTestDuration, duration).good());
    EXPECT_GT(duration, 10.0f);
    Float32 fixH = 0;
    // The private element (0029,1002) carries the record's horizontal fixation value unchanged.
    ASSERT_TRUE(ds.findAndGetFloat32(DcmTagKey(0x0029, 0x1002), fixH).good());
    EXPECT_FLOAT_EQ(fixH, doc.m_raw.ffixhor);
}

TEST_F(DicomExport, NamesOnlyWhatTheUserGivesAndKeepsTheCommentInAnonymousMode) {
    DicomExportOptions o;
    // A given eye overrides the comment. Without a name or id from the user, the patient name and
    // id are written empty, and the comment is kept.
    o.eye = Eye::Right;  // the option overrides the comment
    {
        auto file = WriteAndRead(o);
        DcmDataset& ds = *file->getDataset();
        EXPECT_EQ(Text(ds, DCM_MeasurementLaterality), "R");
        EXPECT_EQ(Text(ds, DCM_PatientName), "");
        EXPECT_EQ(Text(ds, DCM_PatientID), "");
        EXPECT_EQ(Text(ds, DCM_PatientComments), doc.m_paramSaved.comment);
        DcmItem* eyeInfo = nullptr;
        // Only the clinical information sequence for the chosen eye is written.
        EXPECT_TRUE(ds.findAndGetSequenceItem(DCM_OphthalmicPatientClinicalInformationRightEyeSequence, eyeInfo).good());
        EXPECT_FALSE(ds.tagExists(DCM_OphthalmicPatientClinicalInformationLeftEyeSequence));
    }
    // Anonymous mode drops the comment unless anonymousComment asks to keep it. A name and id the
    // user supplies are still written, with the UTF-8 name unchanged.
    o.anonymous = true;
    o.patientName = "M\xc3\xbcller^Anna";
    o.patientId = "P-17";
    {
        auto file = WriteAndRead(o);
        DcmDataset& ds = *file->getDataset();
        EXPECT_EQ(Text(ds, DCM_PatientComments), "<absent>");
        EXPECT_EQ(Text(ds, DCM_PatientName), "M\xc3\xbcller^Anna");
        EXPECT_EQ(Text(ds, DCM_PatientID), "P-17");
    }
    o.anonymousComment = true;
    EXPECT_EQ(Text(*WriteAndRead(o)->getDataset(), DCM_PatientComments), doc.m_paramSaved.comment);
}

TEST_F(DicomExport, EachExportIsANewInstanceOfItsOwnStudy) {
    auto a = WriteAndRead(DicomExportOptions{});
    auto b = WriteAndRead(DicomExportOptions{});
    // Two exports of the same document share no instance, study or series UID. Each UID has at
    // most 64 characters and uses only digits and dots.
    for (const DcmTagKey& tag : {DCM_SOPInstanceUID, DCM_StudyInstanceUID, DCM_SeriesInstanceUID}) {
        const std::string first = Text(*a->getDataset(), tag), second = Text(*b->getDataset(), tag);
        EXPECT_NE(first, second);
        EXPECT_LE(first.size(), 64u);
        EXPECT_EQ(first.find_first_not_of("0123456789."), std::string::npos) << first;
    }
    EXPECT_NE(Text(*a->getDataset(), DCM_StudyInstanceUID), Text(*a->getDataset(), DCM_SeriesInstanceUID));
}

TEST_F(DicomExport, RefusesWhatItMustNotWriteAndLeavesTheFilesAlone) {
    // Without catch trials only a name says which eye: the grid's blind spot is not asked.
    CBlinkvaleDoc plain(app);
    Simulate(plain, false, ObserverSettings{}, 78);
    plain.m_paramSaved.comment = "no eye named";
    ASSERT_TRUE(CheckBlindSpot(plain.m_raw, plain.m_paramSaved).found) << "the grid found no blind spot to ignore";
    const std::string target = (dir / "refused.dcm").string();
    Status s = WriteVisualFieldDicom(plain, DicomExportOptions{}, target);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find("which eye"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(target));

    DicomExportOptions o;
    o.eye = Eye::Left;
    // Targets without a .dcm extension are refused and nothing is created; this includes a bare
    // "dcm" and ".dcm.txt".
    for (const std::string name : {"page.vft", "page.pdf", "dcm", ".dcm.txt"}) {
        s = WriteVisualFieldDicom(doc, o, (dir / name).string());
        EXPECT_FALSE(s.ok) << name;
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    }
    // An existing file is never replaced, an earlier export included.
    const std::string earlier = (dir / "earlier.dcm").string();
    // The refusal message must say that an existing file is never replaced, and the file's
    // contents must stay the same.
    std::ofstream(earlier) << "an earlier export";
    s = WriteVisualFieldDicom(doc, o, earlier);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find("never replaces"), std::string::npos) << s.message;
    std::ifstream kept(earlier);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier export");

    // A measurement kept under a .dcm name is never its own export's target, however the path
    // is spelt.
    const std::string saved = (dir / "measurement.DCM").string();
    std::ofstream(saved) << "measurement";
    // The comparison sees through "." in the path and the upper-case extension: it is the same
    // file as the saved measurement, so it is refused.
    EXPECT_FALSE(CheckDicomTarget((dir / "." / "measurement.DCM").string(), saved).ok);
    EXPECT_TRUE(CheckDicomTarget((dir / "other.dcm").string(), saved).ok);
}

TEST_F(DicomExport, CatchTrialsFillTheReliabilityAndTheLocatedBlindSpotNamesTheEye) {
    const Reliability r = AssessReliability(doc.m_raw);
    const BlindSpotCheck located = CheckBlindSpot(doc.m_raw, doc.m_paramSaved);
    ASSERT_TRUE(r.measured);
    ASSERT_TRUE(located.found && located.source == BlindSpotCheck::Source::Mapped) << "the run located no blind spot";
    ASSERT_GE(r.fixationChecks, kMinTrials);
    ASSERT_GE(r.blankTrials, 1);
    ASSERT_GE(r.falseNegativeTrials, 1);

    // A comment naming the other eye is overruled by the blind spot, and the export says so.
    doc.m_paramSaved.comment = "rechtes Auge";
    std::vector<std::string> warnings;
    auto file = WriteAndRead(DicomExportOptions{}, nullptr, &warnings);
    DcmDataset& ds = *file->getDataset();
    EXPECT_EQ(Text(ds, DCM_MeasurementLaterality), "L");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("comment names the right eye"), std::string::npos) << warnings[0];

    // With catch trials, fixation is monitored by two codes; the file without catch trials in the
    // next test has only the first.
    DcmItem& fixation = Only(ds, DCM_FixationSequence);
    EXPECT_EQ(Codes(fixation, DCM_FixationMonitoringCodeSequence),
              (std::vector<std::string>{"RTFIX/99BLINKVALE", "111844/DCM"}));
    EXPECT_EQ(Quantity(fixation, DCM_FixationCheckedQuantity), r.fixationChecks);
    EXPECT_EQ(Quantity(fixation, DCM_PatientNotProperlyFixatedQuantity), r.fixationLosses);
    EXPECT_EQ(Text(fixation, DCM_ExcessiveFixationLossesDataFlag), "YES");
    // The losses are excessive from a fifth of the checks upward: with 15 checks, 3 losses give
    // YES and 2 give NO.
    EXPECT_EQ(Text(fixation, DCM_ExcessiveFixationLosses),
              r.fixationLosses >= 0.2 * r.fixationChecks ? "YES" : "NO");

    DcmItem& catches = Only(ds, DCM_VisualFieldCatchTrialSequence);
    EXPECT_EQ(Text(catches, DCM_CatchTrialsDataFlag), "YES");
    EXPECT_EQ(Quantity(catches, DCM_PositiveCatchTrialsQuantity), r.blankTrials);
    EXPECT_EQ(Quantity(catches, DCM_FalsePositivesQuantity), r.falsePositives);
    EXPECT_EQ(Quantity(catches, DCM_NegativeCatchTrialsQuantity), r.falseNegativeTrials);
    EXPECT_EQ(Quantity(catches, DCM_FalseNegativesQuantity), r.falseNegatives);
    EXPECT_EQ(Text(catches, DCM_FalsePositivesEstimateFlag), "YES");
    Float32 estimate = -1;
    ASSERT_TRUE(catches.findAndGetFloat32(DCM_FalsePositivesEstimate, estimate).good());
    // The estimate is in percent: a timing rate of 0.05 is written as 5.
    EXPECT_FLOAT_EQ(estimate, static_cast<float>(100.0 * r.timingRate));  // percent
    const bool lowPositives = r.verdict == Reliability::Verdict::Low &&
                              std::any_of(r.reasons.begin(), r.reasons.end(),
                                          [](const std::string& x) { return x.rfind("false positives", 0) == 0; });
    // Whether false positives are excessive is only checked when there are enough blank trials or
    // presentations to judge.
    if (r.blankTrials >= kMinTrials || r.presentations >= kMinTrials) {
        EXPECT_EQ(Text(catches, DCM_ExcessiveFalsePositives), lowPositives ? "YES" : "NO");
    }
    EXPECT_EQ(Text(catches, DCM_FalseNegativesEstimateFlag), "NO");

    // Catch flashes are stimuli shown; blanks are not.
    EXPECT_EQ(Quantity(ds, DCM_NumberOfVisualStimuli),
              doc.m_raw.nflashes + r.locateFlashes + r.fixationChecks + r.falseNegativeTrials);

    // The located centre is written in degrees; for a left eye it lies between −21 and −10 on x.
    EXPECT_EQ(Text(ds, DCM_BlindSpotLocalized), "YES");
    Float32 x = 0, y = 0;
    ASSERT_TRUE(ds.findAndGetFloat32(DCM_BlindSpotXCoordinate, x).good());
    ASSERT_TRUE(ds.findAndGetFloat32(DCM_BlindSpotYCoordinate, y).good());
    EXPECT_FLOAT_EQ(x, static_cast<float>(located.centre.x));
    EXPECT_FLOAT_EQ(y, static_cast<float>(located.centre.y));
    EXPECT_LT(x, -10.0f);  // a left eye's blind spot, left of fixation, in degrees
    EXPECT_GT(x, -21.0f);

    // Without a word in the comment the blind spot names the eye, and nothing is warned.
    doc.m_paramSaved.comment.clear();
    warnings.clear();
    EXPECT_EQ(Text(*WriteAndRead(DicomExportOptions{}, nullptr, &warnings)->getDataset(), DCM_MeasurementLaterality),
              "L");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(DicomExport, FixationLossesAtTheLimitAreExcessiveAndAFileWithoutCatchTrialsSaysNo) {
    // The same test with every third check at the blind spot answered: at least a fifth lost.
    for (CatchEvent& e : doc.m_raw.catches.events) {
        if (e.kind == CatchKind::BlindSpot) e.answered = 0;
    }
    int check = 0;
    for (CatchEvent& e : doc.m_raw.catches.events) {
        if (e.kind == CatchKind::BlindSpot && check++ % 3 == 0) e.answered = 1;
    }
    const Reliability r = AssessReliability(doc.m_raw);
    ASSERT_GE(r.fixationChecks, kMinTrials);
    ASSERT_EQ(r.fixationLosses, (r.fixationChecks + 2) / 3);
    // A third of the checks lost is above the fifth that makes fixation losses excessive, so the
    // verdict is Low.
    ASSERT_EQ(r.verdict, Reliability::Verdict::Low);
    {
        auto file = WriteAndRead(DicomExportOptions{});
        DcmItem& fixation = Only(*file->getDataset(), DCM_FixationSequence);
        EXPECT_EQ(Quantity(fixation, DCM_FixationCheckedQuantity), r.fixationChecks);
        EXPECT_EQ(Quantity(fixation, DCM_PatientNotProperlyFixatedQuantity), r.fixationLosses);
        EXPECT_EQ(Text(fixation, DCM_ExcessiveFixationLosses), "YES");
    }

    CBlinkvaleDoc plain(app);
    Simulate(plain, false, ObserverSettings{}, 80);
    // Without catch trials no fixation or catch counts can be given. Every data flag says NO, the
    // quantities are left out, and the blind spot is marked not localised.
    ASSERT_FALSE(plain.m_raw.catches.present);
    DicomExportOptions o;
    o.eye = Eye::Right;
    auto file = WriteAndRead(o, &plain);
    DcmDataset& ds = *file->getDataset();
    DcmItem& fixation = Only(ds, DCM_FixationSequence);
    EXPECT_EQ(Codes(fixation, DCM_FixationMonitoringCodeSequence), (std::vector<std::string>{"RTFIX/99BLINKVALE"}));
    EXPECT_EQ(Text(fixation, DCM_ExcessiveFixationLossesDataFlag), "NO");
    EXPECT_FALSE(fixation.tagExists(DCM_FixationCheckedQuantity));
    EXPECT_FALSE(fixation.tagExists(DCM_ExcessiveFixationLosses));
    DcmItem& catches = Only(ds, DCM_VisualFieldCatchTrialSequence);
    for (const DcmTagKey& flag : {DCM_CatchTrialsDataFlag, DCM_FalseNegativesEstimateFlag,
                                  DCM_ExcessiveFalseNegativesDataFlag, DCM_FalsePositivesEstimateFlag,
                                  DCM_ExcessiveFalsePositivesDataFlag})
        EXPECT_EQ(Text(catches, flag), "NO") << flag.toString().c_str();
    for (const DcmTagKey& count : {DCM_PositiveCatchTrialsQuantity, DCM_FalsePositivesQuantity,
                                   DCM_NegativeCatchTrialsQuantity, DCM_FalseNegativesQuantity})
        EXPECT_FALSE(catches.tagExists(count)) << count.toString().c_str();
    EXPECT_EQ(Text(ds, DCM_BlindSpotLocalized), "NO");
    EXPECT_FALSE(ds.tagExists(DCM_BlindSpotXCoordinate));
}

}  // namespace
}  // namespace bv::dicom
