/*
 * Builds and runs the settings screen: a header with the profile picture, branch name and e-mail,
 * a column of rows kept by ConfigurationRowColumn, and a version footer, all placed by hand from
 * stored constraint constants. loadView makes the widgets and most rows; the remaining rows are
 * built a few per event-loop turn by buildRowsLater, or all at once by finishRows when a query
 * needs them. viewWillAppear fills texts, hides rows according to AccountSettings, packs the rows
 * and places every view. Row taps lead to segues, a password reset, a PIN check or logout;
 * switches and picture uploads each go out through a fresh APIController whose replies return to
 * this controller. Session expiry arrives through the SessionTimer delegate and ends in
 * closeScreen or Session::endInQuestion.
 */
#include "settings/configuration/ConfigurationController.h"

#include "api/APIController.h"
#include "api/PNGEncoding.h"
#include "login/LoginHelper.h"
#include "model/values/Amount.h"
#include "platform/camera/CameraDevices.h"
#include "platform/core/Clock.h"
#include "platform/core/Fonts.h"
#include "platform/core/Logging.h"
#include "platform/core/VersionDispatch.h"
#include "platform/core/Worker.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "session/Session.h"
#include "session/User.h"
#include "settings/configuration/ConfigurationHelpCard.h"
#include "settings/configuration/ConfigurationRowColumn.h"
#include "settings/configuration/ConfigurationRowTable.h"
#include "settings/configuration/ConfigurationSupport.h"
#include "settings/configuration/PhotoCropController.h"
#include "settings/configuration/SettingsSwitch.h"
#include "texts/Language.h"
#include "texts/TextFormatter.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"
#include "ui_kit/Extensions/Traits.h"
#include "ui_kit/Extensions/imagePicker.h"
#include "ui_kit/UIKitSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using UIKitSupport::text;

namespace {

// Fixed header height: the rows column starts at this y, and layOutHeader measures the e-mail from
// it, e.g. bottom constant 66 and a one-line e-mail of 18 give an e-mail top of 170 - 66 - 18 = 86
// and a name top of 58.
constexpr int kHeaderHeight = 170;
// Side of the square picture; the image is rounded with a radius of half of it (42), and the
// picture description sits below at 20 + 84 + 8 = 112.
constexpr int kPictureSize = 84;
// The cropped photo is scaled to this side in both directions, ignoring aspect ratio, before it is
// PNG-encoded and uploaded.
constexpr int kUploadSide = 480;
// Brand text shown in the footer as "<brand> SDK V<version>" and formatted into the title.
const QString kBrand = QStringLiteral("Tarvello");
// Upper limit handed to buildLater on each deferred turn.
constexpr int kRowsATurn = 4;
// Room under the footer at the end of the scroll.
constexpr int kBelowFooter = 16;

// Rows this screen never shows; they still get their texts and switch states.
const QStringList kNeverShown = {
    QStringLiteral("language"), QStringLiteral("discounts"), QStringLiteral("subusers"),
    QStringLiteral("clients"),  QStringLiteral("catalog"),   QStringLiteral("pin"),
    QStringLiteral("bill"),     QStringLiteral("cft"),       QStringLiteral("agreements"),
    QStringLiteral("tips"),     QStringLiteral("exchange"),  QStringLiteral("readers")};

// A reply succeeds only when it exists and its "success" field reads exactly "OK"; a missing reply
// or a missing field counts as a failure.
bool isSuccess(const std::optional<QVariantMap>& reply) {
    return reply && reply->value(QStringLiteral("success")).toString() == QLatin1String("OK");
}

// The back end's own message of a refused reply, when it gave one.
QString refusalMessage(const std::optional<QVariantMap>& reply) {
    // No reply at all (the network failure path passes nullopt) gives an empty text, and each
    // caller then substitutes its own message.
    if (!reply)
        return {};
    // Reads response.message; a missing "response" map or "message" yields an empty string, and
    // trimming makes a whitespace-only message count as empty too.
    return reply->value(QStringLiteral("response"))
        .toMap()
        .value(QStringLiteral("message"))
        .toString()
        .trimmed();
}

// Codes whose replies go through switch handling: reload settings on success, roll back and warn
// on failure. Covers both tip codes, the feedback code and every code from 35 to 40 inclusive.
bool isSwitchCode(int code) {
    return code == FunctionCode::SetAvailableTip || code == FunctionCode::SetNotAvailableTip ||
           (code >= 35 && code <= 40) || code == FunctionCode::FeedbackAvailability;
}

} // namespace

// Both helpers get a reference to this controller; session_ is taken from Session::live() now, so
// later endInQuestion calls name the session live when the screen was made.
ConfigurationController::ConfigurationController(QObject* parent)
    : ViewController(parent)
    , rows_(std::make_unique<ConfigurationRowColumn>(*this))
    , help_(std::make_unique<ConfigurationHelpCard>(*this))
    , session_(Session::live()) {}

// Unregisters from the timer so no expiry is reported to a destroyed delegate, and takes down the
// help card.
ConfigurationController::~ConfigurationController() {
    SessionTimer::instance().removeDelegate(this);
    help_->remove();
}

// Names come from the static row table in table order, whether or not a row has been built or is
// shown.
QStringList ConfigurationController::rowNames() {
    QStringList names;
    for (const ConfigurationRowSpec& spec : ConfigurationRowTable::rows())
        names.append(QString::fromLatin1(spec.name));
    return names;
}

// view() forces loadView and finishRows builds any still-waiting rows, so every table name
// resolves even before the deferred turns ran; an unknown name gives null.
QWidget* ConfigurationController::rowView(const QString& name) {
    view();
    finishRows();
    ConfigurationRow* entry = rows_->row(name);
    return entry ? entry->view.data() : nullptr;
}

// Loads the view and finishes the rows, then searches the content view, rows column and header in
// that order and returns the first rule with the identifier; owners not yet made are skipped.
LayoutConstraint* ConfigurationController::constraint(const QString& identifier) {
    view();
    finishRows();
    for (QWidget* owner : {contentView_.data(), rowsColumn_.data(), headerView_.data()}) {
        if (!owner)
            continue;
        for (LayoutConstraint* rule : LayoutConstraint::constraintsOf(owner))
            if (rule->identifier() == identifier)
                return rule;
    }
    return nullptr;
}

// Forces load and full row building first, so the answer never depends on how many deferred turns
// have run.
QStringList ConfigurationController::visibleRows() {
    view();
    finishRows();
    return rows_->shownNames();
}

// ---------------------------------------------------------------- views

QWidget* ConfigurationController::loadView() {
    // The root's layout holds only the scroll area; everything inside the content view is
    // positioned by placeViews.
    auto* root = new QWidget();
    View::setBackgroundColor(root, QColor(242, 242, 242));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    scrollView_ = new QScrollArea(root);
    scrollView_->setObjectName(QStringLiteral("scrollView"));
    scrollView_->setFrameShape(QFrame::NoFrame);
    // Not resizable, so the content keeps the size placeViews gives it instead of being stretched
    // to the viewport.
    scrollView_->setWidgetResizable(false);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scrollView_);

    contentView_ = new QWidget();
    contentView_->setObjectName(QStringLiteral("contentView"));
    View::setBackgroundColor(contentView_, QColor(242, 242, 242));
    scrollView_->setWidget(contentView_);
    // Height rule with no second item: packRows writes the packed content height into its
    // constant, which is reachable by its identifier through constraint().
    viewHeightConstraint_ = LayoutConstraint::addTo(
        contentView_,
        new LayoutConstraint(contentView_, LayoutConstraint::Attribute::Height, nullptr,
                             LayoutConstraint::Attribute::NotAnAttribute, 1, 0));
    viewHeightConstraint_->setIdentifier(QStringLiteral("viewHeightConstraint"));

    // Header: picture, branch name, e-mail.
    headerView_ = new QWidget(contentView_);
    headerView_->setObjectName(QStringLiteral("headerView"));
    View::setBackgroundColor(headerView_, Qt::white);
    userPictureContainerView_ = new QWidget(headerView_);
    userPictureContainerView_->setObjectName(QStringLiteral("userPictureContainerView"));
    userPicture_ = new ImageView(userPictureContainerView_);
    userPicture_->setObjectName(QStringLiteral("userPicture"));
    userPicture_->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    userPicture_->setGeometry(0, 0, kPictureSize, kPictureSize);
    View::setCornerRadius(userPicture_, kPictureSize / 2.0);
    // The spinner is centred on the picture and hidden; it is later handed to the image downloader
    // as its activity view.
    loading_ = new CustomActivitySpinnerView(QColor(150, 150, 150), 20, userPictureContainerView_);
    loading_->setObjectName(QStringLiteral("loading"));
    loading_->move(userPicture_->geometry().center() - loading_->rect().center());
    loading_->hide();
    // A clear button laid over the whole picture; its click starts changePicture.
    userPictureButton_ = ConfigurationSupport::clearButton(userPictureContainerView_,
                                                           QStringLiteral("userPictureButton"));
    userPictureButton_->setGeometry(0, 0, kPictureSize, kPictureSize);
    connect(userPictureButton_, &QPushButton::clicked, this,
            [this] { changePicture(userPictureButton_); });
    // The picture container sits at (20, 20), so the picture ends at x 104.
    userPictureContainerView_->setGeometry(20, 20, kPictureSize, kPictureSize);
    pictureDescription_ = new QLabel(headerView_);
    pictureDescription_->setObjectName(QStringLiteral("pictureDescription"));
    pictureDescription_->setWordWrap(true);
    pictureDescription_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pictureDescription_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 11));
    pictureDescription_->setStyleSheet(QStringLiteral("color: #8a8a8a;"));
    userName_ = new QLabel(headerView_);
    userName_->setObjectName(QStringLiteral("userName"));
    userName_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 18));
    userName_->setStyleSheet(QStringLiteral("color: #333;"));
    userEmail_ = new QLabel(headerView_);
    userEmail_->setObjectName(QStringLiteral("userEmail"));
    userEmail_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 13));
    userEmail_->setStyleSheet(QStringLiteral("color: #666;"));
    userEmail_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Each rule is a holder for one number: layOutHeader reads only the constant, as an x offset
    // for name and e-mail or as the e-mail's bottom margin.
    auto addHeaderRule = [this](const char* identifier, double constant) {
        auto* rule = LayoutConstraint::addTo(
            headerView_,
            new LayoutConstraint(headerView_, LayoutConstraint::Attribute::Left, nullptr,
                                 LayoutConstraint::Attribute::NotAnAttribute, 1, constant));
        rule->setIdentifier(QString::fromLatin1(identifier));
        return rule;
    };
    // 124 keeps the name and e-mail right of the picture, which ends at x 104; viewDidLoad lowers
    // these to 19 when the picture is removed.
    userNameLeadingConstraint_ = addHeaderRule("userNameLeadingConstraint", 124);
    userEmailLeadingConstraint_ = addHeaderRule("userEmailLeadingConstraint", 124);
    userEmailBottomConstraint_ = addHeaderRule("userEmailBottomConstraint", 66);

    // Rows.
    rowsColumn_ = new QWidget(contentView_);
    rowsColumn_->setObjectName(QStringLiteral("rowsColumn"));
    // The rows that never show are made on the turns after the one that paints the screen first:
    // its first appearance has enough to do.
    rows_->build(rowsColumn_, kNeverShown);
    // Two nested zero-delay calls put the first deferred batch two event-loop turns after this
    // one.
    Clock::current().callAfter(
        0, this, [this] { Clock::current().callAfter(0, this, [this] { buildRowsLater(); }); });

    // Footer.
    versionNumberTopConstraint_ = LayoutConstraint::addTo(
        rowsColumn_, new LayoutConstraint(nullptr, LayoutConstraint::Attribute::Top, rowsColumn_,
                                          LayoutConstraint::Attribute::Top, 1, 0));
    versionNumberTopConstraint_->setIdentifier(QStringLiteral("versionNumberTopConstraint"));
    // This rule is kept only under its identifier for lookup through constraint(); placeViews does
    // not read it.
    auto* bottomRule = LayoutConstraint::addTo(
        rowsColumn_, new LayoutConstraint(nullptr, LayoutConstraint::Attribute::Bottom,
                                          contentView_, LayoutConstraint::Attribute::Bottom, 1, 0));
    bottomRule->setIdentifier(QStringLiteral("versionNumberBottomConstraint"));
    // The id selector limits the border and background to this widget, so the label inside does
    // not inherit them.
    versionNumberBorder_ = new QWidget(contentView_);
    versionNumberBorder_->setObjectName(QStringLiteral("versionNumberBorder"));
    versionNumberBorder_->setStyleSheet(
        QStringLiteral("#versionNumberBorder { border: 1px solid #cccccc; border-radius: 4px; "
                       "background: #f2f2f2; }"));
    auto* footer = new QHBoxLayout(versionNumberBorder_);
    footer->setContentsMargins(10, 4, 10, 4);
    versionNumber_ = new QLabel(versionNumberBorder_);
    versionNumber_->setObjectName(QStringLiteral("versionNumber"));
    versionNumber_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 12));
    versionNumber_->setStyleSheet(QStringLiteral("color: #8a8a8a;"));
    footer->addWidget(versionNumber_);
    return root;
}

// ---------------------------------------------------------------- lifecycle

void ConfigurationController::viewDidLoad() {
    // Default picture, shown until viewDidLayoutSubviews finds a cached or downloadable user
    // image.
    userPicture_->setImage(UIKitSupport::bundleImage(QStringLiteral("ic_subsidiary.png")));
    Application::setStatusBarHidden(false, false);
    rows_->applyThemeColour();

    AccountSettings& settings = AccountSettings::instance();
    // Hidden rows still exist, so resetSettings and applyTexts can address them by name.
    for (const QString& name : kNeverShown)
        rows_->hide(name);
    if (!settings.accountType())
        rows_->hide(QStringLiteral("accountType"));
    if (!settings.settingsQR())
        rows_->hide(QStringLiteral("myQr"));
    // The feedback row is assumed to exist; its visibility follows the account's feedback switch
    // setting.
    View::setHidden(rows_->row(QStringLiteral("feedback"))->view,
                    !settings.feedbackSwitchEnabled());

    // Without picture change the picture widgets leave the header and their pointers are cleared,
    // so viewWillAppear, viewDidLayoutSubviews, layOutHeader and offerPicture skip them; name and
    // e-mail move to x 19 and the e-mail's bottom margin becomes 36.
    if (!allowPictureChange_) {
        View::removeFromSuperview(userPictureContainerView_);
        View::removeFromSuperview(pictureDescription_);
        userPictureContainerView_ = nullptr;
        userPicture_ = nullptr;
        loading_ = nullptr;
        userPictureButton_ = nullptr;
        pictureDescription_ = nullptr;
        userNameLeadingConstraint_->setConstant(19.0);
        userEmailLeadingConstraint_->setConstant(19.0);
        userEmailBottomConstraint_->setConstant(36.0);
        userName_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        userEmail_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // The reader row stays hidden either way.
    SessionTimer::instance().setDelegate(this);
}

// Runs on every appearance: fills titles and the version, sets bar buttons, shows or hides rows
// from current settings, then packs and places everything.
void ConfigurationController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // On a regular-width layout the picture description is left-aligned, only while the picture
    // widgets are still present.
    if (userPictureButton_ && Traits::hasRegularWidth() && pictureDescription_)
        pictureDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Version comes from the bundle's CFBundleVersion entry, empty when absent.
    const QString version = VersionDispatch::infoBundle()
                                .infoDictionary.value(QStringLiteral("CFBundleVersion"))
                                .toString();
    versionNumber_->setText(QStringLiteral("%1 SDK V%2").arg(kBrand, version));
    setTitle(TextFormatter::format(text("Setup", "titleBarSDK"), {kBrand}));
    navigationItem()->setTitle(title());
    // The side-menu button opens a side menu only where a side-menu container holds the screen:
    // elsewhere (the SDK's sheet) the bar has none.
    if (SlidingViewController::slidingViewControllerFor(this))
        navigationItem()->setLeftBarButtonItem(
            BarButtonItem{QString(), QStringLiteral("menuButton"), [this] { revealMenu(); },
                          QIcon(QPixmap::fromImage(UIKitSupport::tinted(
                              UIKitSupport::bundleImage(QStringLiteral("menu.png")),
                              UIKitSupport::mainColor())))});
    else
        navigationItem()->setLeftBarButtonItems({});
    // Row texts are applied before the values and visibility below, which overwrite some of them.
    rows_->applyTexts();
    if (pictureDescription_)
        pictureDescription_->setText(text("Configuration", "pictureDescription"));

    AccountSettings& settings = AccountSettings::instance();
    // The accountType row is assumed to exist. With a type, its description label is emptied and
    // hidden and the value shows the type's description; without one, the label is removed once
    // and its pointer cleared so later appearances skip it.
    ConfigurationRow* accountType = rows_->row(QStringLiteral("accountType"));
    if (settings.accountType()) {
        if (accountType->desc) {
            accountType->desc->setText(QString());
            accountType->desc->hide();
        }
        accountType->value->setText(settings.accountType()->description().value_or(QString()));
    } else {
        if (accountType->desc) {
            View::removeFromSuperview(accountType->desc);
            accountType->desc = nullptr;
        }
        accountType->value->setText(QString());
    }

    // Cached pointers to the singletons for use by this screen.
    user_ = &User::instance();
    settings_ = &settings;
    // A done button appears only when the screen is presented and the account is not virtual; in
    // the main view the side menu is the way out.
    if (settings.hasVirtualAccount() || standsInMainView())
        navigationItem()->setRightBarButtonItems({});
    else
        navigationItem()->setRightBarButtonItem(BarButtonItem{
            text("GlobalTexts", "done"), QStringLiteral("doneButton"), [this] { done(); }, {}});
    // The button is enabled and shown only when uploads are allowed; changePicture checks the same
    // setting again.
    if (userPictureButton_) {
        userPictureButton_->setEnabled(settings.canUploadPicture());
        userPictureButton_->setVisible(settings.canUploadPicture());
    }
    // Sub-users lose four rows on top of any hidden earlier.
    if (settings.isSubUser())
        for (const char* name : {"clients", "catalog", "subusers", "feedback"})
            rows_->hide(QString::fromLatin1(name));
    // The branch row shows the branch name only when the user has more than one branch; otherwise
    // it is hidden.
    ConfigurationRow* branch = rows_->row(QStringLiteral("branch"));
    if (user_->branches().size() > 1)
        branch->value->setText(user_->branchName());
    else
        View::setHidden(branch->view, true);
    View::setHidden(rows_->row(QStringLiteral("bank"))->view, settings.bankInfo().isEmpty());
    // Packed after every visibility change above, so the offsets reflect the final set of shown
    // rows.
    packRows();

    layoutIfNeeded();
    userEmail_->setText(user_->emailAddress());
    userEmail_->setWordWrap(false);
    // A MID puts a second line under the e-mail, which makes layOutHeader give the e-mail 36
    // instead of 18 points.
    if (!settings.midSouth().isEmpty())
        userEmail_->setText(user_->emailAddress() +
                            QStringLiteral("\nMID %1").arg(settings.midSouth()));
    userName_->setText(user_->branchName());
    // Values are written, row resources released and views placed again with the new texts.
    resetSettings();
    rows_->releaseAll();
    placeViews();
}

// Marks the screen as having appeared, registers with the timer again, and carries out an expiry
// that arrived while it was not showing.
void ConfigurationController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    appeared_ = true;
    SessionTimer::instance().setDelegate(this);
    if (expiryPending_) {
        expiryPending_ = false;
        endExpiredSession();
    }
}

// Placement runs on every layout pass; the picture is set up only once, and only when the user has
// a cached image or an image URL.
void ConfigurationController::viewDidLayoutSubviews() {
    placeViews();
    if (pictureDealtWith_ || !userPicture_)
        return;
    User& user = User::instance();
    if (user.imageURL().isEmpty() && user.image().isNull())
        return;
    pictureDealtWith_ = true;
    userPicture_->setContentMode(ImageView::ContentMode::ScaleAspectFill);
    // A cached image wins and no download starts.
    if (!user.image().isNull()) {
        userPicture_->setImage(user.image());
        return;
    }
    // The downloader reports back through downloadDidFinishDownloading; it is kept in
    // pictureDownload_ so a successful upload can delete it.
    auto* downloader = new ImageDownloader(this);
    downloader->setDelegate(this);
    downloader->setUrlString(user.imageURL());
    downloader->setImageView(userPicture_);
    downloader->setImageIndex(user.userId());
    downloader->setActivityView(loading_);
    pictureDownload_ = downloader;
    downloader->downloadTheImage();
}

// The downloaded image is stored on the user, so later layouts and screens use it without
// downloading.
void ConfigurationController::downloadDidFinishDownloading(ImageDownloader* downloader) {
    User::instance().setImage(downloader->image());
}

// Writes every row value and switch state from AccountSettings; it is called after deferred rows
// are built, after switch replies and after rollbacks, so toggles always end up matching the
// stored settings.
void ConfigurationController::resetSettings() {
    AccountSettings& settings = AccountSettings::instance();
    auto yesNo = [](bool on) {
        return on ? text("GlobalTexts", "YES") : text("GlobalTexts", "NO");
    };
    // A row not made yet gets its values once it is.
    auto setValue = [this](const char* row, const QString& value) {
        // Assumes every name here is a row in the table; only the label or toggle may still be
        // missing.
        if (QLabel* label = rows_->row(QLatin1String(row))->value)
            label->setText(value);
    };
    auto setSwitch = [this](const char* row, bool on) {
        if (SettingsSwitch* toggle = rows_->row(QLatin1String(row))->toggle)
            toggle->setOn(on);
    };
    setValue("tips", yesNo(settings.tipsEnabled()));
    setSwitch("tips", settings.tipsEnabled());
    setSwitch("feedback", settings.feedbackEnabled());
    setValue("discounts", yesNo(settings.discountsEnabled()));
    setSwitch("catalog", settings.catalogEnabled());
    setSwitch("clients", settings.buyersEnabled());
    setSwitch("subusers", settings.subusersEnabled());
    setValue("language",
             Language::textForFile(QStringLiteral("Configuration"), settings.appLanguage()));
    // Only the first currency is shown: its float exchangeRate is widened to double and formatted
    // with its own symbol; with no currencies the row gets an empty text.
    QString exchange;
    const QVariantList currencies = settings.currencies();
    if (!currencies.isEmpty()) {
        const QVariantMap first = currencies.first().toMap();
        const float rate = first.value(QStringLiteral("exchangeRate")).toFloat();
        exchange =
            Amount::initWithDouble(double(rate))
                ->getAmountwithCurrencyFormat(first.value(QStringLiteral("symbol")).toString());
    }
    setValue("exchange", exchange);
}

// Builds at most four rows per call; while rows wait it reschedules itself for the next turn.
// Assuming each call makes up to four, the twelve deferred names take three turns and values and
// placement follow on the third.
void ConfigurationController::buildRowsLater() {
    // A few a turn, so no turn of the event loop makes many; their values and places are given
    // once, with the last.
    if (!rows_->buildLater(kRowsATurn))
        return;
    if (rows_->hasWaitingRows()) {
        Clock::current().callAfter(0, this, [this] { buildRowsLater(); });
        return;
    }
    resetSettings();
    placeViews();
}

// Asks for as many rows as the table has, so all waiting rows are built at once before a query
// answers.
void ConfigurationController::finishRows() {
    if (!rows_->buildLater(int(ConfigurationRowTable::rows().size())))
        return;
    resetSettings();
    placeViews();
}

// Example: a packed offset of 600 puts the footer 609 below the header and sets a content height
// of 1030; with offset 100 and a 700-high view, 530 is raised to 636.
void ConfigurationController::packRows() {
    const float offset = rows_->pack();
    versionNumberTopConstraint_->setConstant(double(offset) + 9);
    int contentHeight = int(double(offset) + 430);
    const int frameHeight = view()->height();
    if (contentHeight < frameHeight - 64)
        contentHeight = frameHeight - 64;
    viewHeightConstraint_->setConstant(contentHeight);
    placeViews();
}

// Puts every view where its rules say: header, rows at their offsets, footer, content size.
void ConfigurationController::placeViews() {
    // Returns early when the views are not loaded yet; the width never goes below 200, which also
    // covers a viewport not yet sized.
    if (!contentView_ || !scrollView_)
        return;
    const int width = qMax(scrollView_->viewport()->width(), 200);
    headerView_->setGeometry(0, 0, width, kHeaderHeight);
    layOutHeader();
    const int rowsHeight = rows_->place(width);
    rowsColumn_->setGeometry(0, kHeaderHeight, width, rowsHeight);
    const QSize footer = versionNumberBorder_->sizeHint();
    // Example: with the footer constant at 609 the footer top is 170 + 609 = 779, and the border
    // is centred horizontally.
    const int footerTop = kHeaderHeight + int(versionNumberTopConstraint_->constant());
    versionNumberBorder_->setGeometry((width - footer.width()) / 2, footerTop, footer.width(),
                                      footer.height());
    // The packing's content height leaves room for a taller header and footer than these: the
    // scroll ends a little under the footer instead, or with the screen when all of it fits.
    contentView_->resize(
        width, qMax(footerTop + footer.height() + kBelowFooter, scrollView_->viewport()->height()));
}

// Places the name and e-mail from the stored constants, bottom up: e-mail first, then the name 28
// points higher, both keeping 16 points on the right and never a negative width.
void ConfigurationController::layOutHeader() {
    const int width = headerView_->width();
    const int nameX = int(userNameLeadingConstraint_->constant());
    const int emailX = int(userEmailLeadingConstraint_->constant());
    const int emailBottom = int(userEmailBottomConstraint_->constant());
    const int emailHeight = userEmail_->text().contains(QLatin1Char('\n')) ? 36 : 18;
    const int emailTop = kHeaderHeight - emailBottom - emailHeight;
    userEmail_->setGeometry(emailX, emailTop, qMax(0, width - emailX - 16), emailHeight);
    userName_->setGeometry(nameX, emailTop - 28, qMax(0, width - nameX - 16), 26);
    if (pictureDescription_)
        pictureDescription_->setGeometry(16, 20 + kPictureSize + 8, width - 32, 40);
}

// ---------------------------------------------------------------- row actions

void ConfigurationController::buttonSelected(QObject* sender) {
    // Rows flagged as highlighting show as pressed while held; an unknown sender or a
    // non-highlighting row does nothing.
    ConfigurationRow* entry = rows_->rowForButton(sender);
    if (entry && entry->spec.highlights)
        rows_->setPressed(entry, true);
}

void ConfigurationController::buttonDeselected(QObject* sender) {
    ConfigurationRow* entry = rows_->rowForButton(sender);
    if (entry && entry->spec.highlights)
        rows_->setPressed(entry, false);
}

// Only rows flagged as acting respond; the row is marked pressed before dispatching on its name.
void ConfigurationController::buttonTouched(QObject* sender) {
    ConfigurationRow* entry = rows_->rowForButton(sender);
    if (!entry || !entry->spec.acts)
        return;
    rows_->setPressed(entry, true);
    QString segue;
    const QString& name = entry->name;
    // Discounts and tips share one values screen; the row name is kept for prepareForSegue.
    if (name == QLatin1String("discounts") || name == QLatin1String("tips")) {
        valuesType_ = name;
        segue = QStringLiteral("valuesSegue");
    } else if (name == QLatin1String("changePassword")) {
        sendPasswordReset();
    } else if (name == QLatin1String("pin")) {
        askPinPassword();
    } else if (name == QLatin1String("logout")) {
        // In the main view the Logout storyboard is presented full screen; when it cannot be made,
        // the same close-and-end path as elsewhere runs.
        if (standsInMainView()) {
            if (ViewController* logout =
                    Storyboard::instantiate(QStringLiteral("Logout"), QStringLiteral("Logout"))) {
                logout->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
                presentViewController(logout, true);
                return;
            }
        }
        // The session's one road: what the application writes meanwhile is kept. The SDK's
        // settings flow ends as the sheet closes.
        closeScreen();
        Session::endInQuestion(SessionEnd::Logout, session_);
        return;
    } else {
        // Any other acting row follows a segue named after it, e.g. "bank" goes to "bankSegue".
        segue = name + QStringLiteral("Segue");
    }
    if (!segue.isEmpty())
        performSegueWithIdentifier(segue, this);
}

// The values screen receives the row name as its "valuesType" dynamic property.
void ConfigurationController::prepareForSegue(StoryboardSegue& segue, QObject*) {
    if (segue.identifier() == QLatin1String("valuesSegue") && segue.destinationViewController())
        segue.destinationViewController()->setProperty("valuesType", valuesType_);
}

// The reset goes out at once, no password typed: the e-mail with an empty "password" field.
// The back end mails the instructions and the current password stays as it is.
void ConfigurationController::sendPasswordReset() {
    // The reply arrives as ResetPassword; both password rows are released at once because no
    // screen opens.
    ActivityIndicator::displayLoadingIndicator(view());
    newClient()->recoverPasswordWithEmail(User::instance().emailAddress(), QString(""));
    rows_->setPressed(rows_->row(QStringLiteral("changePassword")), false);
    rows_->setPressed(rows_->row(QStringLiteral("pin")), false);
}

// The field is masked; the answer reads it through guarded pointers because the alert or this
// screen may be gone when the button fires; cancel gives index 0 and continue gives index 1.
void ConfigurationController::askPinPassword() {
    auto* alert = SystemAlert::alertControllerWithTitle(
        text("Configuration", "changePinTitle"),
        TextFormatter::format(text("Configuration", "changePasswordAlert"),
                              {User::instance().emailAddress()}));
    alert->addTextFieldWithConfigurationHandler(
        [](TextField* field) { field->setEchoMode(QLineEdit::Password); });
    QPointer<ConfigurationController> self(this);
    QPointer<SystemAlert> weakAlert(alert);
    auto answer = [self, weakAlert](int index) {
        if (!self)
            return;
        QString password;
        if (weakAlert && !weakAlert->textFields().isEmpty() && weakAlert->textFields().first())
            password = weakAlert->textFields().first()->text();
        self->alertViewClickedButtonAtIndex(weakAlert, index, password);
    };
    alert->addAction(text("GlobalTexts", "cancel"), SystemAlertAction::Cancel,
                     [answer](SystemAlertAction*) { answer(0); });
    alert->addAction(text("GlobalTexts", "continue"), SystemAlertAction::Default,
                     [answer](SystemAlertAction*) { answer(1); });
    changePinAlert_ = alert;
    presentViewController(alert, true);
}

// Only continue checks the password; a successful CheckPassword reply then opens the PIN screen.
// Both rows are released either way.
void ConfigurationController::alertViewClickedButtonAtIndex(SystemAlert*, int index,
                                                            const QString& password) {
    if (index == 1) {
        ActivityIndicator::displayLoadingIndicator(view());
        User& user = User::instance();
        newClient()->checkPassword(password, user.userId(), user.token());
    }
    rows_->setPressed(rows_->row(QStringLiteral("changePassword")), false);
    rows_->setPressed(rows_->row(QStringLiteral("pin")), false);
}

// Only the five named switches send a request; any other sender returns before the loading overlay
// appears.
void ConfigurationController::changeSwitchStatus(QObject* sender) {
    auto* toggle = qobject_cast<SettingsSwitch*>(sender);
    if (!toggle)
        return;
    const bool on = toggle->isOn();
    User& user = User::instance();
    AccountSettings& settings = AccountSettings::instance();
    const QString name = toggle->objectName();
    if (name != QLatin1String("clientsSwitch") && name != QLatin1String("subusersSwitch") &&
        name != QLatin1String("catalogSwitch") && name != QLatin1String("tipsSwitch") &&
        name != QLatin1String("feedbackSwitch"))
        return;
    APIController* client = newClient();
    ActivityIndicator::displayLoadingIndicator(view());
    if (name == QLatin1String("clientsSwitch")) {
        client->updateBuyersEnabled(on, user.userId(), user.token());
    } else if (name == QLatin1String("subusersSwitch")) {
        client->updateSubusersEnabled(on, user.userId(), user.token());
    } else if (name == QLatin1String("catalogSwitch")) {
        client->updateCatalogEnabled(on, user.userId(), user.token());
    } else if (name == QLatin1String("tipsSwitch")) {
        client->updateTipSettingsAllowTips(on, user.userId(), user.token());
    } else {
        // Feedback is stored before the reply arrives; the earlier value is kept so switchFailed
        // can restore it. Other switches change nothing locally and wait for the reply's settings.
        feedbackBeforeRequest_ = settings.feedbackEnabled();
        settings.setFeedbackEnabled(on);
        client->updateFeedbackSettings(on, user.userId(), user.token());
    }
}

// A fresh client per request, owned by this controller and reporting back to it.
APIController* ConfigurationController::newClient() {
    auto* client = new APIController(this);
    client->setDelegate(this);
    return client;
}

// ---------------------------------------------------------------- replies

bool ConfigurationController::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& dictionary) {
    // Every reply hides the overlay; the three codes here are handled fully, and other codes that
    // are not switch codes are ignored.
    ActivityIndicator::hideLoadingIndicator(view());
    switch (functionName) {
    case FunctionCode::CheckPassword:
        if (isSuccess(dictionary))
            performSegueWithIdentifier(QStringLiteral("pinSegue"), this);
        else
            showMessage(text("Configuration", "passwordIncorrect"));
        return true;
    case FunctionCode::UploadImage:
        pictureReply(dictionary);
        return true;
    case FunctionCode::ResetPassword:
        if (isSuccess(dictionary)) {
            showMessage(text("ForgotPassword", "passwordResetSent"));
        } else {
            const QString message = refusalMessage(dictionary);
            showMessage(message.isEmpty() ? text("Configuration", "passwordIncorrect") : message);
        }
        return true;
    default:
        break;
    }
    if (!isSwitchCode(functionName))
        return true;
    if (!isSuccess(dictionary)) {
        switchFailed(functionName, dictionary);
        return true;
    }
    // A successful switch reply replaces settings from its contents, except feedback, which was
    // already stored when the request went out; isSuccess has already ensured the reply exists.
    if (functionName != FunctionCode::FeedbackAvailability) {
        AccountSettings::instance().loadWithDictionary(*dictionary);
        resetSettings();
    }
    return true;
}

// A switch the back end did not take goes back, with the feedback flag stored before the
// request, and the merchant is told why.
void ConfigurationController::switchFailed(int functionName,
                                           const std::optional<QVariantMap>& reply) {
    // Restoring feedback then rewriting all values puts the failed toggle back, since the other
    // switches never changed stored settings.
    if (functionName == FunctionCode::FeedbackAvailability)
        AccountSettings::instance().setFeedbackEnabled(feedbackBeforeRequest_);
    resetSettings();
    const QString message = refusalMessage(reply);
    showMessage(message.isEmpty() ? text("GlobalTexts", "connError") : message);
}

// A failed switch request rolls back like a refusal; with no reply, the connection error text is
// shown.
void ConfigurationController::apiDidFailWithError(const TarvelloError&, int functionName) {
    ActivityIndicator::hideLoadingIndicator(view());
    if (isSwitchCode(functionName)) {
        switchFailed(functionName, std::nullopt);
        return;
    }
    showMessage(text("GlobalTexts", "connError"));
}

// A titleless alert with a single OK button.
void ConfigurationController::showMessage(const QString& message) {
    auto* alert = SystemAlert::alertControllerWithTitle(QString(), message);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
    presentViewController(alert, true);
}

// ---------------------------------------------------------------- closing

bool ConfigurationController::sessionExpired() {
    // Ignored once closing has started; always reports the expiry as handled.
    if (closing_)
        return true;
    // Registering at load may report an expiry before the screen shows: it acts once it does.
    // Presented, it closes once it shows again; in the main view, under a sub-screen of its
    // own, the session ends at once.
    if (!isVisible() && !(appeared_ && standsInMainView())) {
        expiryPending_ = true;
        return true;
    }
    endExpiredSession();
    return true;
}

// A presented screen simply closes; in the main view the session itself ends.
void ConfigurationController::endExpiredSession() {
    if (!standsInMainView()) {
        closeScreen();
        return;
    }
    // Nothing presents the screen, so closing it would leave the merchant on a dead session:
    // the session ends and the application's login screen takes the main view's place.
    closing_ = true;
    help_->remove();
    Session::endInQuestion(SessionEnd::Expiry, session_);
}

void ConfigurationController::done() {
    closeScreen();
}

void ConfigurationController::revealMenu() {
    showSlidingMenu();
}

// True when the navigation controller holding this screen, or the screen itself, is not presented
// and a side-menu container holds it.
bool ConfigurationController::standsInMainView() const {
    const ViewController* shown = navigationController();
    if (!shown)
        shown = this;
    return !shown->presentingViewController() &&
           SlidingViewController::slidingViewControllerFor(this) != nullptr;
}

// Runs once per screen through closing_; a presented screen is dismissed by its presenter,
// otherwise the shown controller is asked to dismiss.
void ConfigurationController::closeScreen() {
    if (closing_)
        return;
    closing_ = true;
    help_->remove();
    ViewController* shown =
        navigationController() ? static_cast<ViewController*>(navigationController()) : this;
    if (ViewController* presenter = shown->presentingViewController())
        presenter->dismissViewControllerAnimated(true);
    else
        shown->dismissViewControllerAnimated(true);
}

// ---------------------------------------------------------------- profile picture

void ConfigurationController::changePicture(QObject*) {
    // Does nothing when uploads are not allowed, even if the button was tapped.
    if (!AccountSettings::instance().canUploadPicture())
        return;
    // Whether there is a camera is asked off the main thread; the sheet follows the answer.
    CameraQuery::whenKnown(this, [this](bool hasCamera) { offerPicture(hasCamera); });
}

// Cancel only logs; album is always offered, camera only when one exists, and delete plus an edit
// title only when the user has a cached image. Each action checks that the screen still exists.
void ConfigurationController::offerPicture(bool hasCamera) {
    QPointer<ConfigurationController> self(this);
    auto* sheet = SystemAlert::alertControllerWithTitle(QString(), QString(),
                                                        SystemAlert::Style::ActionSheet);
    sheet->setObjectName(QStringLiteral("pictureSheet"));
    sheet->addAction(
        text("GlobalTexts", "cancel"), SystemAlertAction::Cancel,
        [](SystemAlertAction*) { Logging::info(tarvelloUi, QStringLiteral("Canceled")); });
    sheet->addAction(text("GlobalTexts", "selectFromAlbum"), SystemAlertAction::Default,
                     [self](SystemAlertAction*) {
                         if (self)
                             self->pickPhoto(false);
                     });
    if (hasCamera)
        sheet->addAction(text("GlobalTexts", "takePicture"), SystemAlertAction::Default,
                         [self](SystemAlertAction*) {
                             if (self)
                                 self->pickPhoto(true);
                         });
    if (!User::instance().image().isNull()) {
        sheet->setTitle(text("Configuration", "editPictureTitle"));
        sheet->addAction(text("GlobalTexts", "delete"), SystemAlertAction::Default,
                         [self](SystemAlertAction*) {
                             if (self)
                                 self->removePicture();
                         });
    }
    // On a pad the sheet is a popover at the picture button.
    if (userPictureButton_)
        sheet->setSourceView(userPictureButton_, userPictureButton_->geometry());
    presentViewController(sheet, true);
}

// The album's photo comes through the album picker, the camera's from the image source in
// force; a cancelled pick ends here.
void ConfigurationController::pickPhoto(bool camera) {
    QPointer<ConfigurationController> self(this);
    auto picked = [self](const QImage& photo) {
        if (self && !photo.isNull())
            self->showCropEditor(photo);
    };
    if (camera) {
        Services::imageSource()->takePicture(view(), picked);
        return;
    }
    delete albumPicker_.data();
    albumPicker_ = new imagePicker(this);
    albumPicker_->pickImage(view(), picked);
}

// An empty crop counts as cancel and only closes the editor; the editor is kept in picker_ for
// dismissal.
void ConfigurationController::showCropEditor(const QImage& photo) {
    QPointer<ConfigurationController> self(this);
    auto* editor = new PhotoCropController(photo, [self](const QImage& cropped) {
        if (!self)
            return;
        if (cropped.isNull())
            self->imagePickerControllerDidCancel();
        else
            self->imagePickerControllerDidFinishPickingMedia(cropped);
    });
    editor->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    picker_ = editor;
    presentViewController(editor, true);
}

// The square crop is redrawn at 480 x 480 and encoded as PNG off the main thread while the
// overlay shows, then sent; the editor closes at once.
void ConfigurationController::imagePickerControllerDidFinishPickingMedia(const QImage& edited) {
    ActivityIndicator::displayLoadingIndicator(view());
    if (picker_)
        picker_->dismissViewControllerAnimated(true);
    QPointer<ConfigurationController> self(this);
    Worker::run(
        [edited] {
            QImage scaled = edited.scaled(kUploadSide, kUploadSide, Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation);
            QByteArray png = PNGEncoding::encode(scaled);
            return std::make_pair(std::move(scaled), std::move(png));
        },
        [self](std::pair<QImage, QByteArray> picture) {
            if (!self || self->closing_)
                return;
            const QImage& scaled = picture.first;
            // The scaled image and its encoding are kept together, and the scaled image is held
            // until the reply decides what the header shows.
            PNGEncoding::keep(scaled, picture.second);
            self->tempUserPicture_ = scaled;
            User& user = User::instance();
            self->newClient()->updateUserPicture(scaled, user.userId(), user.token());
        },
        this);
}

void ConfigurationController::imagePickerControllerDidCancel() {
    if (picker_)
        picker_->dismissViewControllerAnimated(true);
}

// An empty image marks removal, so a successful reply shows the no-picture image and clears the
// user's picture.
void ConfigurationController::removePicture() {
    tempUserPicture_ = QImage();
    ActivityIndicator::displayLoadingIndicator(view());
    User& user = User::instance();
    newClient()->updateUserPicture(QImage(), user.userId(), user.token());
}

// On success any running download of the old picture is deleted, the header shows the new image or
// the placeholder, and the user takes the image with the reply's URL, or an empty one.
void ConfigurationController::pictureReply(const std::optional<QVariantMap>& reply) {
    if (!isSuccess(reply)) {
        const QString message = refusalMessage(reply);
        showMessage(message.isEmpty() ? text("Profile", "imageError") : message);
        return;
    }
    // A download of the old picture still running would put it back, as the user's picture too.
    delete pictureDownload_.data();
    if (userPicture_) {
        if (!tempUserPicture_.isNull()) {
            userPicture_->setContentMode(ImageView::ContentMode::ScaleAspectFill);
            userPicture_->setImage(tempUserPicture_);
        } else {
            userPicture_->setContentMode(ImageView::ContentMode::Center);
            userPicture_->setImage(UIKitSupport::bundleImage(QStringLiteral("confNoPicture.png")));
        }
    }
    const QString url = reply->contains(QStringLiteral("profileImageUrl"))
                            ? reply->value(QStringLiteral("profileImageUrl")).toString()
                            : QString();
    User::instance().changePicture(tempUserPicture_, url);
}

// ---------------------------------------------------------------- help card

void ConfigurationController::moreInfo(QObject* sender) {
    help_->open(sender);
}

void ConfigurationController::nextPageHelp() {
    help_->turnPage(true);
}

void ConfigurationController::previousPageHelp() {
    help_->turnPage(false);
}

void ConfigurationController::redrawMoreInfo(bool forward) {
    help_->redraw(forward);
}

void ConfigurationController::closeMoreInfo(QObject*) {
    help_->close();
}

bool ConfigurationController::moreInfoDisplayed() const {
    return help_->moreInfoDisplayed();
}

int ConfigurationController::helpDicPage() const {
    return help_->helpDicPage();
}

QVariantMap ConfigurationController::helpDic() const {
    return help_->helpDic();
}

QWidget* ConfigurationController::helpOverlay() const {
    return help_->overlay();
}

// Leaving means tapping the done button; its result is what tapBarButtonItem reports, and where
// the bar has no done button (main view or virtual account) there is nothing to tap.
bool ConfigurationController::leaveByOwnWayOut() {
    return tapBarButtonItem(QStringLiteral("doneButton"));
}
