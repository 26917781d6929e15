// Define URL Categories files the shown page's site and path under categories; Block URL by Category gathers the
// categories and clients of a URL blocker.
#pragma once

#include <QDialog>
#include <functional>

#include "app/quick/UrlCategoryRules.h"

class QListWidget;
class QRadioButton;

namespace ql {

class CheckRowsView;
class CKTAApp;

/// The 27 categories, those of `checked` ticked, the first of them at the top.
void FillCategoryList(CheckRowsView& list, UrlCategories checked);
/// Ticks the categories of `checked` alone, and shows the first of them at the top.
void CheckCategories(CheckRowsView& list, UrlCategories checked);
UrlCategories CheckedCategories(const CheckRowsView& list);

class CExpressDefURLCatDlg final : public QDialog {
public:
    CExpressDefURLCatDlg(CKTAApp& app, UrlSubject subject, QWidget* parent);

    void accept() override;

private:
    CKTAApp& m_app;
    const UrlSubject m_subject;
    /// What the category engine said when the dialog opened: the URL's defaults.
    const UrlCategories m_engineCategories;
    QRadioButton* const m_single;
    QRadioButton* const m_all;
    CheckRowsView* const m_categories;
};

class CDefURLBlockDlg final : public QDialog {
public:
    /// Answers why the blocker could not be defined, or nothing. `client` is kNoStation for the event's clients.
    using Define = std::function<std::optional<std::string>(StationId client, UrlCategories categories)>;

    CDefURLBlockDlg(CKTAApp& app, EventId event, StationId client, const std::string& url, Define define,
                    QWidget* parent);

    void accept() override;

private:
    const StationId m_client;
    const Define m_define;
    QListWidget* const m_clients;
    CheckRowsView* const m_categories;
};

/// Both refuse in a workspace opened for viewing. True when something was filed or defined.
bool RunDefineUrlCategories(CKTAApp& app, const UrlSubject& subject, QWidget* parent);
bool RunDefineUrlBlocker(CKTAApp& app, EventId event, StationId client, const UrlRecord& url, bool ownHost,
                         QWidget* parent);

}  // namespace ql
