#pragma once

#include <QMainWindow>

// The main window. For now it carries only its title; the pages and menus come next.
class TPaxmereForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TPaxmereForm(QWidget *parent = nullptr);
};
