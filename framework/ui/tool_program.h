#pragma once

// A utility's program start and end: the application object, the framework's units, the
// message boxes, the application title, then the message loop, and the shut-down in order
// (forms first, then the units' finalisations).

#include "platform/system/globals.h"

#include <QApplication>

#include <memory>

class QMainWindow;
class TDataModuleLantrovex;
class TTMSStyleableRepositoryForm;

class ToolProgram
{
public:
    // Makes the application object, runs the unit initialisations and loads the title.
    ToolProgram(int &argc, char **argv, tool_type tool);
    // As above with the given title: the start of a program with one plain window (runPlain),
    // which has no data module, ini file or link to the controller.
    ToolProgram(int &argc, char **argv, tool_type tool, const QString &title);
    ~ToolProgram();
    ToolProgram(const ToolProgram &) = delete;
    ToolProgram &operator=(const ToolProgram &) = delete;

    QApplication &app() { return *m_app; }
    // Creates the shared data module (before the main form).
    TDataModuleLantrovex *createDataModule();
    // Shows the main form and runs the message loop; then shuts the form down, frees the
    // forms and the data module, and runs the units' finalisations. Returns the exit code.
    int run(TTMSStyleableRepositoryForm *mainForm);
    // Shows a plain main window and runs the message loop. Returns the exit code.
    int runPlain(QMainWindow *mainWindow);

private:
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<TDataModuleLantrovex> m_dataModule;
};
