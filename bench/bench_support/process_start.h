// Timing a start: how long a program takes from its process start until it
// prints "shown" (the program does so with KUNDVX_EXIT_WHEN_SHOWN set, the
// benchmarks' bare windows always), for the benchmarks that start it.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kv::bench {

// Milliseconds from starting `program` with `args` in `env` until it reports
// its window shown; negative when it did not. Waits for the process to end.
double MsUntilShown(const QString& program, const QStringList& args,
                    const QProcessEnvironment& env);

}  // namespace kv::bench
