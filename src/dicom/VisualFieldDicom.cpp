#include "VisualFieldDicom.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>
#include <filesystem>
#include <system_error>

#include "VisualFieldExam.h"
#include "analysis/BlindSpot.h"
#include "analysis/Reliability.h"
#include "document/Document.h"
#include "util/AtomicFile.h"

namespace bv::dicom {
namespace {

// Codes of our own, where the standard's context groups have no term for what this program does
// (a monitor test of self-administered flashes, fixation judged from response times). "99" marks a
// local coding scheme.
constexpr const char* kLocalScheme = "99BLINKVALE";

// Private attributes for what the object has no public place for: the response time of each test
// point and the two fixation figures as numbers.
constexpr Uint16 kPrivateGroup = 0x0029;
constexpr const char* kPrivateCreator = "BLINKVALE 1";
const DcmTagKey kPrivateCreatorTag(kPrivateGroup, 0x0010);
const DcmTag kResponseTimeTag(kPrivateGroup, 0x1001, EVR_FD);        // ms, test point item
const DcmTag kFixationHorizontalTag(kPrivateGroup, 0x1002, EVR_FL);  // percent, dataset
const DcmTag kFixationVerticalTag(kPrivateGroup, 0x1003, EVR_FL);    // percent, dataset

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string NewUid(const char* root) {
    char uid[100];
    dcmGenerateUniqueIdentifier(uid, root);
    return uid;
}

struct DateTime {
    std::string date, time;
};

DateTime UtcDateTime(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (gmtime_r(&t, &tm) == nullptr) return {};
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y%m%d", &tm);
    std::strftime(time, sizeof time, "%H%M%S", &tm);
    return {date, time};
}

// Failures of DCMTK while the object is put together are programming errors of ours (a wrong
// VR, a value too long): collected and reported instead of writing a partial object.
class Builder {
public:
    explicit Builder(DcmItem* item) : item_(item) {}

    Builder& Str(const DcmTagKey& tag, const std::string& value) {
        Check(item_ ? item_->putAndInsertString(tag, value.c_str()) : EC_IllegalCall, tag);
        return *this;
    }
    Builder& Empty(const DcmTagKey& tag) {
        Check(item_ ? item_->insertEmptyElement(tag) : EC_IllegalCall, tag);
        return *this;
    }
    Builder& Fl(const DcmTag& tag, float value) {
        Check(item_ ? item_->putAndInsertFloat32(tag, value) : EC_IllegalCall, tag);
        return *this;
    }
    Builder& Fd(const DcmTag& tag, double value) {
        Check(item_ ? item_->putAndInsertFloat64(tag, value) : EC_IllegalCall, tag);
        return *this;
    }
    Builder& Us(const DcmTagKey& tag, Uint16 value) {
        Check(item_ ? item_->putAndInsertUint16(tag, value) : EC_IllegalCall, tag);
        return *this;
    }
    // A new item at the end of a sequence (created when missing).
    Builder Item(const DcmTagKey& sequence) {
        DcmItem* item = nullptr;
        Check(item_ ? item_->findOrCreateSequenceItem(sequence, item, -2) : EC_IllegalCall, sequence);
        Builder b(item);
        b.errors_ = errors_;
        return b;
    }
    // An empty sequence (type 2: known to exist, nothing to say).
    Builder& EmptySequence(const DcmTagKey& sequence) {
        Check(item_ ? item_->insertEmptyElement(sequence) : EC_IllegalCall, sequence);
        return *this;
    }
    Builder& Code(const DcmTagKey& sequence, const char* scheme, const char* value, const char* meaning) {
        Item(sequence)
            .Str(DCM_CodeValue, value)
            .Str(DCM_CodingSchemeDesignator, scheme)
            .Str(DCM_CodeMeaning, meaning);
        return *this;
    }

    bool Ok() const { return errors_->empty(); }
    const std::string& Errors() const { return *errors_; }

private:
    void Check(const OFCondition& c, const DcmTagKey& tag) {
        if (c.good()) return;
        *errors_ += tag.toString().c_str();
        *errors_ += ": ";
        *errors_ += c.text();
        *errors_ += "\n";
    }

    DcmItem* item_;  // null after a failed item: every call then records a failure
    std::shared_ptr<std::string> errors_ = std::make_shared<std::string>();
};

void PutPatient(Builder& b, const CBlinkvaleDoc& doc, const DicomExportOptions& o) {
    // Nobody's name goes out unless the user gives it: the file only knows the computer account.
    b.Str(DCM_PatientName, o.patientName)
        .Str(DCM_PatientID, o.patientId)
        .Empty(DCM_PatientBirthDate)
        .Empty(DCM_PatientSex);
    // The comment leaves the house as it leaves it on paper: not in anonymous mode, unless the
    // comment is to be printed there too.
    const std::string& comment = doc.m_paramSaved.comment;
    if (!comment.empty() && (!o.anonymous || o.anonymousComment)) b.Str(DCM_PatientComments, comment);
}

void PutStudySeriesEquipment(Builder& b, const VisualFieldExam& exam) {
    const DateTime measured = UtcDateTime(exam.measuredUtc);
    const DateTime now = UtcDateTime(static_cast<int64_t>(std::time(nullptr)));
    b.Str(DCM_StudyInstanceUID, NewUid(SITE_STUDY_UID_ROOT))
        .Str(DCM_StudyDate, measured.date)
        .Str(DCM_StudyTime, measured.time)
        .Empty(DCM_ReferringPhysicianName)
        .Empty(DCM_StudyID)
        .Empty(DCM_AccessionNumber)
        .Str(DCM_StudyDescription, "Visual field self-test on a monitor")
        .Str(DCM_Modality, "OPV")
        .Str(DCM_SeriesInstanceUID, NewUid(SITE_SERIES_UID_ROOT))
        .Str(DCM_SeriesNumber, "1")
        .Str(DCM_Manufacturer, "Blinkvale")
        .Str(DCM_ManufacturerModelName, "Blinkvale II")
        // A program has no serial number; the object requires one.
        .Str(DCM_DeviceSerialNumber, "0")
        .Str(DCM_SoftwareVersions, BLINKVALE_VERSION)
        .Str(DCM_InstanceNumber, "1")
        .Str(DCM_TimezoneOffsetFromUTC, "+0000")
        .Str(DCM_InstanceCreationDate, now.date)
        .Str(DCM_InstanceCreationTime, now.time);
}

// Luminance of an sRGB colour on a reference display of 80 cd/m2 white.
double NominalLuminance(uint32_t colorref) {
    auto linear = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double y = 0.2126 * linear(colorref & 0xFF) + 0.7152 * linear((colorref >> 8) & 0xFF) +
                     0.0722 * linear((colorref >> 16) & 0xFF);
    return 80.0 * y;
}

std::string RgbMeaning(const char* what, uint32_t colorref) {
    char text[64];
    std::snprintf(text, sizeof text, "%s, RGB %u %u %u", what, colorref & 0xFF, (colorref >> 8) & 0xFF,
                  (colorref >> 16) & 0xFF);
    return text;
}

void PutTestParameters(Builder& b, const VisualFieldExam& exam) {
    const std::string stimulus = RgbMeaning("Flash colour", exam.flashColor);
    const std::string background = RgbMeaning("Screen background", exam.backgroundColor);
    b.Fl(DCM_VisualFieldHorizontalExtent, static_cast<float>(exam.visualFieldWidthDeg))
        .Fl(DCM_VisualFieldVerticalExtent, static_cast<float>(exam.visualFieldHeightDeg))
        .Str(DCM_VisualFieldShape, "RECTANGLE")
        .Code(DCM_ScreeningTestModeCodeSequence, kLocalScheme, exam.dynamicMode ? "DYNRAMP" : "STATIC",
              exam.dynamicMode ? "Growing flashes, timed answers" : "Static flashes, timed answers")
        // Nominal: the monitor is never measured; its colours as an sRGB reference display
        // (white 80 cd/m2) would show them.
        .Fl(DCM_MaximumStimulusLuminance, static_cast<float>(NominalLuminance(exam.flashColor)))
        .Fl(DCM_BackgroundLuminance, static_cast<float>(NominalLuminance(exam.backgroundColor)))
        .Code(DCM_StimulusColorCodeSequence, kLocalScheme, "FLASHRGB", stimulus.c_str())
        .Code(DCM_BackgroundIlluminationColorCodeSequence, kLocalScheme, "BACKRGB", background.c_str())
        .Fl(DCM_StimulusArea, static_cast<float>(exam.stimulusAreaDeg2))
        .Fl(DCM_StimulusPresentationTime, exam.flashDurationMs);
}

// Counts in a US attribute.
Uint16 Quantity(int n) { return static_cast<Uint16>(std::clamp(n, 0, 65535)); }

bool Exceeds(int k, int n, double limit, bool inclusive) {
    const double rate = n > 0 ? static_cast<double>(k) / n : 0.0;
    return inclusive ? rate >= limit : rate > limit;
}

void PutReliability(Builder& b, const VisualFieldExam& exam) {
    const Reliability& r = exam.reliability;
    Builder fixation = b.Item(DCM_FixationSequence);
    fixation.Code(DCM_FixationMonitoringCodeSequence, kLocalScheme, "RTFIX",
                  "Fixation estimated from response times");
    // Checks at the located blind spot are the standard's blind-spot monitoring: a press there is
    // a fixation loss. Without catch trials (or a blind spot to place them in) fixation is rated,
    // not counted: no checks, no losses to report.
    const bool monitored = r.measured && r.blindSpotFound;
    if (monitored) {
        fixation.Code(DCM_FixationMonitoringCodeSequence, "DCM", "111844", "Blind Spot Monitoring")
            .Us(DCM_FixationCheckedQuantity, Quantity(r.fixationChecks))
            .Us(DCM_PatientNotProperlyFixatedQuantity, Quantity(r.fixationLosses));
    }
    // Judged, as the reliability verdict judges, only with enough checks.
    const bool fixationJudged = monitored && r.fixationChecks >= kMinTrials;
    fixation.Str(DCM_ExcessiveFixationLossesDataFlag, fixationJudged ? "YES" : "NO");
    if (fixationJudged) {
        fixation.Str(DCM_ExcessiveFixationLosses,
                     Exceeds(r.fixationLosses, r.fixationChecks, kFixationLossLimit, true) ? "YES" : "NO");
    }

    Builder catches = b.Item(DCM_VisualFieldCatchTrialSequence);
    if (!r.measured) {
        // No catch trials: false answers are not provoked.
        catches.Str(DCM_CatchTrialsDataFlag, "NO")
            .Str(DCM_FalseNegativesEstimateFlag, "NO")
            .Str(DCM_ExcessiveFalseNegativesDataFlag, "NO")
            .Str(DCM_FalsePositivesEstimateFlag, "NO")
            .Str(DCM_ExcessiveFalsePositivesDataFlag, "NO");
    } else {
        // Negative catch trials: much stronger flashes where one was seen. Blank presentations are
        // the positive ones. The estimate of false positives is the share of presses that no
        // presentation explains, over all presentations, in percent.
        const bool negativesJudged = r.falseNegativeTrials >= kMinTrials;
        const bool blanksJudged = r.blankTrials >= kMinTrials;
        const bool timingJudged = r.presentations >= kMinTrials;
        catches.Str(DCM_CatchTrialsDataFlag, "YES")
            .Us(DCM_NegativeCatchTrialsQuantity, Quantity(r.falseNegativeTrials))
            .Us(DCM_FalseNegativesQuantity, Quantity(r.falseNegatives))
            .Str(DCM_FalseNegativesEstimateFlag, "NO")
            .Str(DCM_ExcessiveFalseNegativesDataFlag, negativesJudged ? "YES" : "NO")
            .Us(DCM_PositiveCatchTrialsQuantity, Quantity(r.blankTrials))
            .Us(DCM_FalsePositivesQuantity, Quantity(r.falsePositives))
            .Str(DCM_FalsePositivesEstimateFlag, timingJudged ? "YES" : "NO")
            .Str(DCM_ExcessiveFalsePositivesDataFlag, blanksJudged || timingJudged ? "YES" : "NO");
        if (negativesJudged) {
            catches.Str(DCM_ExcessiveFalseNegatives,
                        Exceeds(r.falseNegatives, r.falseNegativeTrials, kFalseNegativeLimit, false) ? "YES" : "NO");
        }
        if (timingJudged) catches.Fl(DCM_FalsePositivesEstimate, static_cast<float>(100.0 * r.timingRate));
        if (blanksJudged || timingJudged) {
            const bool excessive = (blanksJudged && Exceeds(r.falsePositives, r.blankTrials, kFalsePositiveLimit, false)) ||
                                   (timingJudged && r.timingRate > kTimingFalsePositiveLimit);
            catches.Str(DCM_ExcessiveFalsePositives, excessive ? "YES" : "NO");
        }
    }

    char text[64];
    std::snprintf(text, sizeof text, "Fixation quality horiz. %.0f %%, vert. %.0f %%",
                  static_cast<double>(exam.fixationHorizontal), static_cast<double>(exam.fixationVertical));
    std::string comments = text;
    if (r.measured) comments += ". " + ReliabilityLine(r) + ". " + ReliabilityVerdictLine(r);
    b.Str(DCM_CommentsOnPatientPerformanceOfVisualField, comments)
        .Str(kPrivateCreatorTag, kPrivateCreator)
        .Fl(kFixationHorizontalTag, exam.fixationHorizontal)
        .Fl(kFixationVerticalTag, exam.fixationVertical);
}

void PutMeasurements(Builder& b, const VisualFieldExam& exam, Eye eye) {
    b.Str(DCM_MeasurementLaterality, LateralityCode(eye))
        .Fl(DCM_VisualFieldTestDuration, static_cast<float>(exam.durationSec))
        .Str(DCM_PresentedVisualStimuliDataFlag, "YES")
        .Us(DCM_NumberOfVisualStimuli, static_cast<Uint16>(std::min<int64_t>(exam.presentedFlashes, 65535)))
        .Str(DCM_FovealSensitivityMeasured, "NO")
        .Str(DCM_FovealPointNormativeDataFlag, "NO")
        .Str(DCM_BlindSpotLocalized, exam.blindSpotLocated ? "YES" : "NO")
        .Str(DCM_ScreeningBaselineMeasured, "NO")
        .Str(DCM_TestPointNormalsDataFlag, "NO")
        // The lowest value of our relative scale: a position never seen.
        .Fl(DCM_MinimumSensitivityValue, -99.9f)
        // Nothing is compared with normal values.
        .Str(DCM_VisualFieldTestNormalsFlag, "NO")
        .Str(DCM_ShortTermFluctuationCalculated, "NO")
        .Str(DCM_ShortTermFluctuationProbabilityCalculated, "NO")
        .Str(DCM_CorrectedLocalizedDeviationFromNormalCalculated, "NO")
        .Str(DCM_CorrectedLocalizedDeviationFromNormalProbabilityCalculated, "NO");
    if (exam.blindSpotLocated) {
        // Degrees from the fixation point, x right and y up, as the test points.
        b.Fl(DCM_BlindSpotXCoordinate, static_cast<float>(exam.blindSpotXDeg))
            .Fl(DCM_BlindSpotYCoordinate, static_cast<float>(exam.blindSpotYDeg));
    }
    // What a clinic records about the eye (refraction, acuity) the program does not know.
    b.Item(eye == Eye::Left ? DCM_OphthalmicPatientClinicalInformationLeftEyeSequence
                            : DCM_OphthalmicPatientClinicalInformationRightEyeSequence)
        .EmptySequence(DCM_RefractiveParametersUsedOnPatientSequence)
        .Empty(DCM_PupilDilated)
        .Empty(DCM_PupilSize);
    for (const TestPoint& p : exam.points) {
        Builder item = b.Item(DCM_VisualFieldTestPointSequence);
        item.Fl(DCM_VisualFieldTestPointXCoordinate, static_cast<float>(p.xDeg))
            .Fl(DCM_VisualFieldTestPointYCoordinate, static_cast<float>(p.yDeg))
            .Str(DCM_StimulusResults, p.seen ? "SEEN" : "NOT SEEN")
            .Fl(DCM_SensitivityValue, static_cast<float>(p.sensitivityDb));
        if (p.responseTimeMs) {
            item.Str(kPrivateCreatorTag, kPrivateCreator).Fd(kResponseTimeTag, *p.responseTimeMs);
        }
    }
}

// The whole file, preamble and meta header included, in memory, so that it reaches its name
// only complete.
bool Encode(DcmFileFormat& file, std::string& bytes, std::string& error) {
    const E_TransferSyntax xfer = EXS_LittleEndianExplicit;
    OFCondition c = file.validateMetaInfo(xfer);
    if (c.bad()) {
        error = c.text();
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    DcmOutputBufferStream out(buffer.data(), buffer.size());
    file.transferInit();
    do {
        c = file.write(out, xfer, EET_ExplicitLength, nullptr);
        void* chunk = nullptr;
        offile_off_t length = 0;
        out.flushBuffer(chunk, length);
        bytes.append(static_cast<const char*>(chunk), static_cast<size_t>(length));
    } while (c == EC_StreamNotifyClient);
    file.transferEnd();
    if (c.bad()) {
        error = c.text();
        return false;
    }
    return true;
}

}  // namespace

Status CheckDicomTarget(const std::string& target, const std::string& measurementPath) {
    if (target.size() < 5 || Lower(target.substr(target.size() - 4)) != ".dcm") {
        return Status::Fail("A DICOM export's name must end in \".dcm\": " + target, "Export DICOM");
    }
    std::error_code ec;
    if (!measurementPath.empty() && std::filesystem::equivalent(target, measurementPath, ec)) {
        return Status::Fail("The DICOM export would replace the measurement itself: " + target, "Export DICOM");
    }
    return Status::Ok();
}

Status ResolveEye(const CBlinkvaleDoc& doc, const DicomExportOptions& options, Eye& eye,
                  std::vector<std::string>* warnings) {
    std::optional<Eye> located;
    if (const BlindSpotCheck b = CheckBlindSpot(doc.m_raw, doc.m_paramSaved);
        b.found && b.source == BlindSpotCheck::Source::Mapped)
        located = b.rightEye ? Eye::Right : Eye::Left;
    LateralityChoice choice = ChooseLaterality(options.eye, located, doc.m_paramSaved.comment);
    if (!choice.eye) {
        return Status::Fail(
            "The measurement does not say which eye was tested. Name the eye (left or right) in the "
            "comment, or give it when exporting.",
            "Export DICOM");
    }
    eye = *choice.eye;
    if (warnings != nullptr) {
        for (std::string& w : choice.warnings) warnings->push_back(std::move(w));
    }
    return Status::Ok();
}

Status WriteVisualFieldDicom(const CBlinkvaleDoc& doc, const DicomExportOptions& o, const std::string& path,
                             std::vector<std::string>* warnings) {
    if (Status target = CheckDicomTarget(path, doc.PathName()); !target) return target;
    Eye eye = Eye::Right;
    std::vector<std::string> settled;
    if (Status named = ResolveEye(doc, o, eye, &settled); !named) return named;
    if (doc.m_noMeasurement != 0) return Status::Fail("The document holds no measurement to export.", "Export DICOM");

    const VisualFieldExam exam = ExamOf(doc);
    DcmFileFormat file;
    DcmDataset& ds = *file.getDataset();
    Builder b(&ds);
    b.Str(DCM_SpecificCharacterSet, "ISO_IR 192")
        .Str(DCM_SOPClassUID, UID_OphthalmicVisualFieldStaticPerimetryMeasurementsStorage)
        .Str(DCM_SOPInstanceUID, NewUid(SITE_INSTANCE_UID_ROOT));
    PutPatient(b, doc, o);
    PutStudySeriesEquipment(b, exam);
    PutTestParameters(b, exam);
    PutReliability(b, exam);
    PutMeasurements(b, exam, eye);
    if (!b.Ok()) return Status::Fail("The DICOM object could not be built:\n" + b.Errors(), "Export DICOM");

    std::string bytes, error;
    if (!Encode(file, bytes, error)) return Status::Fail("The DICOM object could not be encoded: " + error, "Export DICOM");
    // Like every file the program writes for export, an existing file is never replaced.
    const WriteResult written = WriteFileAtomically(path, bytes, Replace::Never);
    if (written.existed) return Status::Fail(path + ": a file of that name exists already; an export never replaces a file.", "Export DICOM");
    if (!written.ok) return Status::Fail("Could not write " + path + ": " + written.error, "Export DICOM");
    if (warnings != nullptr) warnings->insert(warnings->end(), settled.begin(), settled.end());
    return Status::Ok();
}

}  // namespace bv::dicom
