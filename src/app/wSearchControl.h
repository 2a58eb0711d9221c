#pragma once

#include "clDialogs.h"
#include "clUnreadPlaces.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>

class QTimer;
class TDialogs;
class TResultsModel;
class TResultsSortState;
class TScanAreaModel;
class TScanProgressForm;
class TScanThread;
class TSearchPage;

// The main window's side of a search: gathers the request from the Search page, starts the
// search worker under its progress window, drives that window from a 25 ms timer and turns
// the worker's duplicates into the groups of the results.
class TSearchControl : public QObject
{
    Q_OBJECT
public:
    // What the control needs from the main window.
    struct THooks
    {
        std::function<bool()> CommandsFree;        // no other command runs
        std::function<TDialogs *()> Dialogs;       // where questions go; none: no search
        std::function<void(bool Found)> Left;      // the progress window closed
        std::function<void()> ResultsReady;        // the results are in, sorted by size
        std::function<void(const QString &)> ApplicationTitle; // the caption of the program's entry
    };

    TSearchControl(TResultsModel &Results, TResultsSortState &Sort, TScanAreaModel &ScanArea,
                   TSearchPage &Page, TScanProgressForm &Progress, THooks Hooks, QObject *Parent = nullptr);

    // Runs a search of the ticked scan area with the page's settings, showing its progress
    // window until the user leaves it.
    void StartSearch();
    // A search's worker is running or has not yet delivered its results.
    bool Searching() const { return FScanThread != nullptr; }
    // The folders and files the latest search started from.
    const QStringList &LastRoots() const { return FLastRoots; }

signals:
    // The request is complete and the worker is about to start.
    void SearchStarting();
    // The worker has listed the files and begins comparing them (it waits meanwhile).
    void SearchComparing();
    // Searching() changed.
    void SearchingChanged();

private:
    void ResetSearchState();
    void SearchStepChanged(TScanThread *Worker);
    void SearchFinished(TScanThread *Worker);
    void BuildResultTree(TScanThread *Worker);
    // The one notice of a search that ended without finding a copy among Listed files.
    void ShowNoCopies(int32_t Listed);
    void ShowUnreadable(const std::vector<TUnreadPlace> &Places, int64_t Count);
    void ShowFinishNotice(const QString &Instruction, const QString &Content, TNoticeIcon Icon);
    void UpdateScanTimerTimer();

    TResultsModel &FResults;
    TResultsSortState &FSort;
    TScanAreaModel &FScanArea;
    TSearchPage &FPage;
    TScanProgressForm &FScanProgress;
    THooks FHooks;
    TScanThread *FScanThread = nullptr; // the latest search's worker, until its finish notice
    QStringList FLastRoots;
    QTimer *FUpdateScanTimer = nullptr;
    bool FAnnounceEnd = false; // the latest search was started with a progress window
};
