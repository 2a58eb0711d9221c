#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;
class QTextEdit;
class QToolButton;

// The panel under the results tree: the summary of the last results (TipIndex 0) or one of
// three usage tips (1 to 3). "next tip" cycles through them; the close button slides the
// panel shut. ShowTip always re-opens it.
class TTipsPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int FullHeight = 72;
    static constexpr int CloseStep = 3;       // px per tick
    static constexpr int CloseIntervalMs = 25;

    explicit TTipsPanel(QWidget *Parent = nullptr);

    int TipIndex() const { return FTipIndex; }
    void SetTipIndex(int Index); // clamped to 0..3
    // Full height, visible, and the text of TipIndex. The summary reads ScanStatus.
    void ShowTip();
    // Shows the new counters, but only while the summary is the current text.
    void RefreshSummary();
    void NextTip();
    // Starts the closing slide unless it already runs.
    void StartClosing();
    bool Closing() const { return FCloseTimer.isActive(); }
    QString PlainText() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void WriteText();
    void CloseTick();
    void SetLinkUnderline(bool On);

    int FTipIndex = 0;
    QTextEdit *FText = nullptr;
    QLabel *FNextTip = nullptr;
    QToolButton *FClose = nullptr;
    QTimer FCloseTimer;
};
