/*
 * Sets the process's TZ variable for one scope and calls tzset so the C library's local-time
 * conversions follow it. The destructor puts back the earlier value, or removes TZ if it was
 * unset.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <time.h>

// Runs a block under another TZ and restores the previous one.
class TTimeZoneScope {
public:
    explicit TTimeZoneScope(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            FPrevious = previous;
        Set(zone);
    }
    ~TTimeZoneScope()
    {
        if (FPrevious)
            Set(FPrevious->c_str());
        else {
            unsetenv("TZ");
            tzset();
        }
    }
    TTimeZoneScope(const TTimeZoneScope&) = delete;
    TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

    static void Set(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    // Left empty when TZ was unset, so the destructor removes the variable instead of setting it.
    std::optional<std::string> FPrevious;
};
