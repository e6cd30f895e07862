// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/remotecontrol.h"

#include "app/commandline.h"
#include "app/remotewindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <cstdio>

namespace quorvane {

// Only a non-empty venue is turned on. A password file that cannot be opened, or that is larger
// than 4096 bytes, is reported and gives the same result as no venue. With no password file the
// venue is still turned on, and its password keeps its default.
remote::VenueChoice venueFromCommandLine(const CommandLineOutcome& c) {
    remote::VenueChoice v;
    if (c.venue.isEmpty())
        return v;
    if (!c.venuePasswordFile.isEmpty()) {
        QFile f(c.venuePasswordFile);
        if (!f.open(QIODevice::ReadOnly) || f.size() > 4096) {
            std::fprintf(stderr, "quorvane: the venue's password file cannot be read: %s\n",
                         qPrintable(c.venuePasswordFile));
            return v;
        }
        // The first line, as `echo secret > file` writes it.
        v.password = QString::fromUtf8(f.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    }
    // These fields are filled only after any password has been read, so a failed read never leaves
    // a half-set venue.
    v.on = true;
    v.url = c.venue;
    v.room = c.room;
    v.user = c.venueUser;
    return v;
}

RemoteControl::RemoteControl(remote::TimerLookup& timers, Loader loader)
    : timers_(timers), loader_(std::move(loader)) {}

// window_ is a QPointer, so data() is null once the window has been deleted elsewhere, and
// deleting null does nothing.
RemoteControl::~RemoteControl() {
    delete window_.data();
}

std::unique_ptr<remote::RemoteModule> RemoteControl::loadModule(remote::TimerLookup& timers, QString* error) {
    // Never unloaded: the module's Qt plugins and types stay registered for the life of the
    // program.
    QLibrary library(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/" QUORVANE_MODULEDIR_FROM_BINDIR "/") +
                     QLatin1String(remote::kModuleFileName));
    // Every symbol bound at once: a module that does not match the program fails here, not later.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    // A null entry covers both a library that would not load and a missing symbol, and
    // errorString() gives the reason for either.
    const auto entry = reinterpret_cast<remote::ModuleEntry>(library.resolve(remote::kModuleEntryName));
    if (!entry) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    // The module receives the program's version string and the timers. A null result is read as a
    // module built for another version, and the unique_ptr owns what it returns.
    std::unique_ptr<remote::RemoteModule> module(entry(QUORVANE_VERSION, &timers));
    if (!module && error)
        *error = QStringLiteral("%1 belongs to another version of Quorvane").arg(library.fileName());
    return module;
}

// The module is opened once and cached. A failed open leaves module_ null, so the next call tries
// the loader again. The reason always goes to stderr and, if asked for, to *error as well.
remote::RemoteModule* RemoteControl::open(QString* error) {
    if (module_)
        return module_.get();
    QString why;
    module_ = loader_(timers_, &why);
    if (!module_) {
        std::fprintf(stderr, "quorvane: the remote control's module could not be opened: %s\n",
                     qPrintable(why));
        if (error)
            *error = why;
        return nullptr;
    }
    module_->load();
    // The lambda reads changed_ each time it fires, so setChangedHandler can be called before or
    // after the module opens.
    module_->setChangedHandler([this] {
        if (changed_)
            changed_();
    });
    return module_.get();
}

remote::SavedChoices RemoteControl::choices() const {
    // Before the module is open, the saved choices are read directly, without loading the module.
    return module_ ? module_->choices() : remote::savedChoices();
}

void RemoteControl::setChangedHandler(std::function<void()> changed) {
    changed_ = std::move(changed);
}

void RemoteControl::start(std::optional<int> remotePort, std::optional<int> oscPort,
                          const remote::VenueChoice& venue) {
    // The saved choices are checked first so that the module is loaded only if something would be
    // switched on.
    const remote::SavedChoices saved = remote::savedChoices();
    // Off, as it is for most users: nothing of the remote control is opened.
    if (!remotePort && !oscPort && !venue.on && !saved.httpOn && !saved.oscOn && !saved.displayOvertime &&
        !saved.displayMessage && !saved.venue.on)
        return;
    QString error;
    remote::RemoteModule* module = open(&error);
    if (!module) {
        std::fflush(stderr);
        return;
    }
    const remote::SavedChoices chosen = module->choices();
    // kSavedPort on the command line means the port last chosen. For example, kSavedPort with a
    // chosen httpPort of 8080 gives 8080, while a given 9000 gives 9000.
    const auto portOf = [](int given, quint16 savedPort) {
        return quint16(given == kSavedPort ? savedPort : given);
    };

    // A command-line port takes precedence over the saved choice. Only that path prints the links
    // or the error; a saved choice that fails to start is silent.
    if (remotePort) {
        if (module->setHttp(true, portOf(*remotePort, chosen.httpPort), false, &error)) {
            QString text;
            for (const remote::LinkPair& l : module->links())
                text += QStringLiteral("Remote control: %1\nRemote view: %2\n").arg(l.control, l.view);
            std::fputs(text.toLocal8Bit().constData(), stdout);
        } else {
            std::fprintf(stderr, "quorvane: the remote control could not start: %s\n", qPrintable(error));
        }
    } else if (chosen.httpOn) {
        module->setHttp(true, chosen.httpPort, false, &error);
    }
    if (oscPort) {
        if (module->setOsc(true, portOf(*oscPort, chosen.oscPort), false, &error))
            std::printf("OSC: udp port %u\n", unsigned(module->osc().port));
        else
            std::fprintf(stderr, "quorvane: OSC could not start: %s\n", qPrintable(error));
    } else if (chosen.oscOn) {
        module->setOsc(true, chosen.oscPort, false, &error);
    }
    if (venue.on || chosen.venue.on) {
        // A venue from the command line replaces the chosen venue for this run.
        if (!module->setVenue(venue.on ? venue : chosen.venue, false, &error))
            std::fprintf(stderr, "quorvane: the venue could not start: %s\n", qPrintable(error));
    }
    // Flushed so that the links and port reach a pipe straight away, not when the program ends.
    std::fflush(stdout);
}

void RemoteControl::showWindow() {
    // Created on first use, and created again if the earlier window has since been deleted.
    if (!window_)
        window_ = new RemoteWindow(*this);
    window_->showWindow();
}

} // namespace quorvane
