#pragma once

#include <string>

#include "scene/query_context.h"

// How the core tells the user something: each front end says it in its own way.
class Reporter : public ProbeSink {
public:
    // Shows a message about something that failed.
    virtual void alert(const std::string& message) = 0;
    // Tells the user about something doubtful in a scene that loads anyway; never stops
    // anything. Here: the message and a line end on standard error.
    virtual void warn(const std::string& message);
    // Takes a diagnostic line of the ray probe: here, standard output.
    void probeLine(const char* text) override;

protected:
    ~Reporter() = default;
};
