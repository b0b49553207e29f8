#pragma once

#include <QString>

namespace orvo {

class TD;

// What one report package installation did.
struct ReportInstallation {
    enum Outcome {
        NotInstalled, // line 6 of DadosReport.txt asked for nothing
        KeptExisting, // line 8 is "1" and the report folder holds the report
        Installed,
    };
    Outcome outcome = NotInstalled;
    QString package;
    QString reportFolder; // the company data folder extended by line 7
    QString reportFile;   // the report as installed (or as found, when kept)
    QString reportList;   // LoadFiles.Inf
    QString section;      // line 3
    QString key;          // line 2
};

// Installs a report package (".orvor"): one report file for an installed
// application, with the description file "DadosReport.txt" whose eight lines
// say the format version ("1.0"), the key and section of the report in the
// report list "LoadFiles.Inf", the application's program file (its bare name
// with ".cfg" names the application's configuration file in WinDir), the
// report's file name, whether to install (0), the report folder (0:
// <DataDir>/Relatorios/Padrao, 1: <DataDir>/Relatorios, other: <DataDir>)
// and whether an existing report is kept ("1").
//
// The package is unpacked into the unpacking folder U with an archive
// component of its own (default settings, stored folders recreated below U
// and never outside it, existing files replaced, no password handler: an
// encrypted entry makes the component ask for the password). The company
// data folder is DataDir of the first section of the company list Emp.inf
// in EmpDir of the first section of the configuration file; the report list
// lives in ReportDir of that section, else in <DataDir>/Conf.
//
// Only what this package holds is used: description and report must come
// out of this package, not be left in U by an earlier one. The report is
// copied over an existing one only once it is complete, and recorded in the
// report list only once it is in place; every failure ends the installation
// with a message and the silent abort, leaving the report and the report
// list as they were.
ReportInstallation InstallReportPackage(TD &data, const QString &package);

} // namespace orvo
