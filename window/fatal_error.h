#pragma once

// Makes the toolkit's fatal errors end the process with exit code 1 after the toolkit's message,
// adding what to do when no display can be opened: the window needs one, a render does not.
void explainFatalErrors();
