/*
 * Lists each settings-file key with its value type and the CParam member it reads and writes,
 * grouped under the section header texts of the settings file. SettingsGroups hands out the groups
 * in kGroups order, and FindSettingsKey searches them. UnkeyedParamFields hands out fields that
 * have an entry but no key in the settings file. AssignParamValue stores through these entries
 * with std::get on the member pointer chosen by the type, so each type given here must match the
 * member's C++ type.
 */
#include "params/ParamKeys.h"

#include <array>

namespace bv {
namespace {

using K = KeyType;

// Int and Lng entries point at int32_t members, Ulg at uint32_t, Llg at int64_t, Flt at float, Dbl
// at double, Bol at uint8_t and Chr at std::string. A pointer of any other type makes
// AssignParamValue's std::get throw for that key. nflashx and iseptime sit in this section of
// CParam but are listed in kUnkeyed.
const std::array kGeneral = {
    ParamKey{"imeasurs", K::Int, &CParam::imeasurs},   ParamKey{"imeassav", K::Int, &CParam::imeassav},
    ParamKey{"ilangge", K::Int, &CParam::ilangge},     ParamKey{"iencrypt", K::Int, &CParam::iencrypt},
    ParamKey{"isesspwd", K::Int, &CParam::isesspwd},   ParamKey{"nflashy", K::Int, &CParam::nflashy},
    ParamKey{"nscan", K::Int, &CParam::nscan},         ParamKey{"njump", K::Int, &CParam::njump},
    ParamKey{"dyntidf", K::Int, &CParam::dyntidf},     ParamKey{"ftimemax", K::Flt, &CParam::ftimemax},
    ParamKey{"integr", K::Int, &CParam::integr},       ParamKey{"isense", K::Int, &CParam::isense},
    ParamKey{"fring", K::Flt, &CParam::fring},         ParamKey{"iautomode", K::Int, &CParam::iautomode},
    ParamKey{"idynmode", K::Int, &CParam::idynmode},   ParamKey{"iautogrid", K::Int, &CParam::iautogrid},
    ParamKey{"irepeatm", K::Int, &CParam::irepeatm},   ParamKey{"fasp", K::Flt, &CParam::fasp},
    ParamKey{"ffszlrg", K::Flt, &CParam::ffszlrg},     ParamKey{"ffszsml", K::Flt, &CParam::ffszsml},
    ParamKey{"ffsztit", K::Flt, &CParam::ffsztit},
};

// ucolcirc is Ulg, so AssignParamValue also takes it as hex, stored in the 0x00BBGGRR order.
const std::array kGrafics = {
    ParamKey{"colflg", K::Int, &CParam::colflg},     ParamKey{"circflg", K::Int, &CParam::circflg},
    ParamKey{"ifntsz", K::Int, &CParam::ifntsz},     ParamKey{"ilegxpos", K::Int, &CParam::ilegxpos},
    ParamKey{"ilegypos", K::Int, &CParam::ilegypos}, ParamKey{"ucolcirc", K::Ulg, &CParam::ucolcirc},
};

// The four Bol entries point at uint8_t members and accept only the texts 0 or 1 from
// AssignParamValue.
const std::array kDense = {
    ParamKey{"interopt", K::Int, &CParam::interopt},     ParamKey{"fborder", K::Flt, &CParam::fborder},
    ParamKey{"fmovleft", K::Flt, &CParam::fmovleft},     ParamKey{"scale", K::Dbl, &CParam::scale},
    ParamKey{"dlegposl", K::Dbl, &CParam::dlegposl},     ParamKey{"dlegposr", K::Dbl, &CParam::dlegposr},
    ParamKey{"ilegsteps", K::Int, &CParam::ilegsteps},   ParamKey{"ftextshft", K::Flt, &CParam::ftextshft},
    ParamKey{"fprtborder", K::Flt, &CParam::fprtborder}, ParamKey{"blegflg", K::Bol, &CParam::blegflg},
    ParamKey{"banonym", K::Bol, &CParam::banonym},       ParamKey{"bcommnt", K::Bol, &CParam::bcommnt},
    ParamKey{"bflshprt", K::Bol, &CParam::bflshprt},     ParamKey{"irespjmode", K::Int, &CParam::irespjmode},
};

// proc_freq has a key here, but CopySettings never copies it, so a reset keeps the current value.
const std::array kRawdata = {
    ParamKey{"dreactime", K::Dbl, &CParam::dreactime}, ParamKey{"dtgate", K::Dbl, &CParam::dtgate},
    ParamKey{"windisc", K::Dbl, &CParam::windisc},     ParamKey{"imaxdly", K::Int, &CParam::imaxdly},
    ParamKey{"proc_freq", K::Dbl, &CParam::proc_freq},
};

// lfltime and lfldytime are Lng yet point at int32_t members, which AssignParamValue treats like
// Int. crsused sits among these fields in CParam but is listed in kUnkeyed.
const std::array kFlash = {
    ParamKey{"ncrcol", K::Int, &CParam::ncrcol},
    ParamKey{"ucolfoc", K::Ulg, &CParam::ucolfoc},
    ParamKey{"ucoldep", K::Ulg, &CParam::ucoldep},
    ParamKey{"d2pifac", K::Dbl, &CParam::d2pifac},
    ParamKey{"focsz", K::Flt, &CParam::focsz},
    ParamKey{"focdiv", K::Flt, &CParam::focdiv},
    ParamKey{"mfsize", K::Int, &CParam::mfsize},
    ParamKey{"icynflg", K::Int, &CParam::icynflg},
    ParamKey{"irotflg", K::Int, &CParam::irotflg},
    ParamKey{"idirshrk", K::Int, &CParam::idirshrk},
    ParamKey{"fticksz", K::Flt, &CParam::fticksz},
    ParamKey{"ifoclinewidth", K::Int, &CParam::ifoclinewidth},
    ParamKey{"mtimcirc", K::Int, &CParam::mtimcirc},
    ParamKey{"lfltime", K::Lng, &CParam::lfltime},
    ParamKey{"dvari", K::Dbl, &CParam::dvari},
    ParamKey{"dvarf", K::Dbl, &CParam::dvarf},
    ParamKey{"dvaro", K::Dbl, &CParam::dvaro},
    ParamKey{"isphere", K::Int, &CParam::isphere},
    ParamKey{"fdisthead", K::Flt, &CParam::fdisthead},
    ParamKey{"fscreen", K::Flt, &CParam::fscreen},
    ParamKey{"fpixpcm", K::Flt, &CParam::fpixpcm},
    ParamKey{"fshrink", K::Flt, &CParam::fshrink},
    ParamKey{"crssdf", K::Flt, &CParam::crssdf},
    ParamKey{"fbright", K::Flt, &CParam::fbright},
    ParamKey{"crsmax", K::Flt, &CParam::crsmax},
    ParamKey{"crsmin", K::Flt, &CParam::crsmin},
    ParamKey{"fcrsinc", K::Flt, &CParam::fcrsinc},
    ParamKey{"fcrsure", K::Flt, &CParam::fcrsure},
    ParamKey{"icrsmax", K::Int, &CParam::icrsmax},
    ParamKey{"icrsmin", K::Int, &CParam::icrsmin},
    ParamKey{"icrsperi", K::Int, &CParam::icrsperi},
    ParamKey{"fcrpera", K::Flt, &CParam::fcrpera},
    ParamKey{"fcrperb", K::Flt, &CParam::fcrperb},
    ParamKey{"fcrperc", K::Flt, &CParam::fcrperc},
    ParamKey{"dlymax", K::Dbl, &CParam::dlymax},
    ParamKey{"dlymin", K::Dbl, &CParam::dlymin},
    ParamKey{"fsecure", K::Flt, &CParam::fsecure},
    ParamKey{"fdycrsmax", K::Flt, &CParam::fdycrsmax},
    ParamKey{"fdycrsmin", K::Flt, &CParam::fdycrsmin},
    ParamKey{"fdynbrmin", K::Flt, &CParam::fdynbrmin},
    ParamKey{"lfldytime", K::Lng, &CParam::lfldytime},
    ParamKey{"idynupd", K::Int, &CParam::idynupd},
    ParamKey{"fldynnorm", K::Flt, &CParam::fldynnorm},
    ParamKey{"fdynjump", K::Flt, &CParam::fdynjump},
    ParamKey{"icolset", K::Int, &CParam::icolset},
    ParamKey{"ucolflash1", K::Ulg, &CParam::ucolflash1},
    ParamKey{"ucolbackg1", K::Ulg, &CParam::ucolbackg1},
    ParamKey{"iflashwidth1", K::Int, &CParam::iflashwidth1},
    ParamKey{"ucolflash2", K::Ulg, &CParam::ucolflash2},
    ParamKey{"ucolbackg2", K::Ulg, &CParam::ucolbackg2},
    ParamKey{"iflashwidth2", K::Int, &CParam::iflashwidth2},
    ParamKey{"ucolflash3", K::Ulg, &CParam::ucolflash3},
    ParamKey{"ucolbackg3", K::Ulg, &CParam::ucolbackg3},
    ParamKey{"iflashwidth3", K::Int, &CParam::iflashwidth3},
    ParamKey{"ucolflash4", K::Ulg, &CParam::ucolflash4},
    ParamKey{"ucolbackg4", K::Ulg, &CParam::ucolbackg4},
    ParamKey{"iflashwidth4", K::Int, &CParam::iflashwidth4},
};

const std::array kReliability = {
    ParamKey{"icatch", K::Int, &CParam::icatch},
    ParamKey{"fcatchbs", K::Flt, &CParam::fcatchbs},
    ParamKey{"fcatchfp", K::Flt, &CParam::fcatchfp},
    ParamKey{"fcatchfn", K::Flt, &CParam::fcatchfn},
    ParamKey{"icatchmin", K::Int, &CParam::icatchmin},
};

const std::array kPrivacy = {
    ParamKey{"icipher", K::Int, &CParam::icipher},
};

// Chr entries carry the byte size of their file array, NUL included. AssignParamValue allows
// capacity - 1 characters, for example 255 for usersave.
const std::array kAccount = {
    ParamKey{"usersave", K::Chr, &CParam::usersave, kCapUsersave},
    ParamKey{"ipsavedaddr", K::Chr, &CParam::ipsavedaddr, kCapIpaddr},
    ParamKey{"idnumbr", K::Llg, &CParam::idnumbr},
    ParamKey{"blnkvers", K::Chr, &CParam::blnkvers, kCapBlnkvers},
    ParamKey{"infovers", K::Lng, &CParam::infovers},
    ParamKey{"defdirectory", K::Chr, &CParam::defdirectory, kCapDefdirectory},
};

// Reliability and Privacy are the only groups built with a third argument of false; the others
// leave it at its default. Swapping entries changes the order SettingsGroups hands out.
const std::array kGroups = {
    ParamGroup{"// CBlinkvale Parameter", kGeneral}, ParamGroup{"// CGrafics Parameter", kGrafics},
    ParamGroup{"// CDense Parameter", kDense},       ParamGroup{"// CRawdata Parameter", kRawdata},
    ParamGroup{"// CFlash Parameter", kFlash},       ParamGroup{"// Reliability Parameter", kReliability, false},
    ParamGroup{"// Privacy Parameter", kPrivacy, false}, ParamGroup{"// Account Parameter", kAccount},
};

// These stay out of kGroups, so FindSettingsKey never returns them and AssignParamValue refuses
// their names as unknown settings.
const std::array kUnkeyed = {
    ParamKey{"nflashx", K::Int, &CParam::nflashx},
    ParamKey{"iseptime", K::Int, &CParam::iseptime},
    ParamKey{"crsused", K::Flt, &CParam::crsused},
    ParamKey{"ipaddr", K::Chr, &CParam::ipaddr, kCapIpaddr},
    ParamKey{"ipaddrlen", K::Int, &CParam::ipaddrlen},
    ParamKey{"usernow", K::Chr, &CParam::usernow, kCapUsernow},
    ParamKey{"comment", K::Chr, &CParam::comment, 0},
};

}  // namespace

std::span<const ParamGroup> SettingsGroups() { return kGroups; }

std::span<const ParamKey> UnkeyedParamFields() { return kUnkeyed; }

// Linear search over the groups in kGroups order. The comparison is exact, case included, and the
// first equal name wins. kUnkeyed is not searched.
const ParamKey* FindSettingsKey(std::string_view name) {
    for (const auto& group : kGroups) {
        for (const auto& key : group.keys) {
            if (key.key == name) return &key;
        }
    }
    return nullptr;
}

}  // namespace bv
