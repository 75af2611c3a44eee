#pragma once

// The program's start, as its entry runs it: the application object and the forms in their
// order. The test harness runs the same start and then drives the loop itself.

#include <string>
#include <vector>

// The command line the start-up parses (the runtime's argc and argv; word 0 the program).
void SetCommandLine(const std::vector<std::string> &words);
int CommandLineCount();
char **CommandLineWords();

// Creates the 13 forms in order, the main window first (its creation handler runs the
// start-up). An exception of a creation handler is shown in the application's exception box
// and the program ends.
void CreateProgramForms();
// Clears the references to those forms once the application that owned them is gone (tests).
void ForgetProgramForms();

// The program's start without its loop: the forms are made and the main window shows (unless
// the start-up has ended the program). Returns false when the program is ending.
bool StartProgram();

// The whole program: initialise, make the forms, run the loop. Returns 0.
int WinMain();
