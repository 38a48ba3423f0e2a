#pragma once
// Prints one speed target as a single machine-readable line, which
// scripts/run-bench gathers from every benchmark into one table:
//   TARGET|<name>|<measured>|<baseline>|<unit>|<ratio>|<target>|<met or MISSED>
// A ratio target compares the measured figure with a baseline taken in the
// same run; an absolute target compares it with a fixed bound.
#include <cstdio>
#include <string>

inline void printTargetRow(const std::string& name, double measured, double baseline, const char* unit,
                           double ratio, const std::string& target, bool met)
{
    std::printf("TARGET|%s|%.2f|%.2f|%s|%.2f|%s|%s\n", name.c_str(), measured, baseline, unit, ratio,
                target.c_str(), met ? "met" : "MISSED");
    std::fflush(stdout);
}

// measured / baseline must stay at or under maxRatio.
inline void printRatioTarget(const std::string& name, double measured, double baseline, const char* unit,
                             double maxRatio)
{
    const double ratio = baseline > 0 ? measured / baseline : 0.0;
    char target[32];
    std::snprintf(target, sizeof target, "<= %.2fx", maxRatio);
    printTargetRow(name, measured, baseline, unit, ratio, target, baseline > 0 && ratio <= maxRatio);
}

// measured must stay at or under maxMeasured; the baseline is printed for scale.
inline void printAbsoluteTarget(const std::string& name, double measured, double baseline, const char* unit,
                                double maxMeasured)
{
    const double ratio = baseline > 0 ? measured / baseline : 0.0;
    char target[32];
    std::snprintf(target, sizeof target, "<= %.0f %s", maxMeasured, unit);
    printTargetRow(name, measured, baseline, unit, ratio, target, measured <= maxMeasured);
}
