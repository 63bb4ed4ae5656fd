#pragma once
// Numbers written for people and files always use the decimal point, whatever locale the
// program runs in: the desktop program takes the user's locale from the environment (Qt sets
// it at start-up), and "0,380 [sec]" on one machine must not read "0.380" on another.

#include <locale.h>

namespace bv {

// The "C" locale, made once.
locale_t ClassicLocale();

// Makes this thread format and parse numbers in the "C" locale while it lives.
class ClassicNumbers {
public:
    ClassicNumbers() : previous_(uselocale(ClassicLocale())) {}
    ~ClassicNumbers() { uselocale(previous_); }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    locale_t previous_;
};

}  // namespace bv
