#pragma once

#include <QLibrary>
#include <QString>
#include <memory>
#include <optional>

class MainWindow;

// Loads the App library and runs its entry point inside the window's view.
// The library stays loaded for the rest of the run. Returns the error text,
// or nothing when App is running.
std::optional<QString> loadApp(QLibrary& library, MainWindow& window);

// Where App lies: the build's library folder.
QString appLibraryPath();
