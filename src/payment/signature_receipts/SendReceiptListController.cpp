/*
 * The buyer list of the receipt step. It asks the back end once for the merchant's buyers, then
 * sorts them and builds their case-folded search keys on a worker before showing them. The table's
 * first row is always "new customer", and typing in the search bar filters the other rows word by
 * word. Choosing a row either hands the buyer back to the receipt form just below this screen in
 * the navigation stack or opens a form through buyerDataSegue. The skip button goes on through
 * continueSegue. buyersList_ and searchKeys_ are replaced together, so key i always belongs to
 * buyer i.
 */
#include "payment/signature_receipts/SendReceiptListController.h"

#include "api/APIController.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "platform/core/Clock.h"
#include "platform/core/Fonts.h"
#include "platform/core/Worker.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "session/User.h"
#include "texts/Language.h"
#include "ui_kit/Extensions/Sorting.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/ScreenRoot.h"
#include "ui_kit/UIKitSupport.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {
QString listText(const char* section, const char* key) {
    return Language::textForFile(QLatin1String(section), QLatin1String(key));
}

// A missing or null value gives an empty string, so callers can fold, join or compare it without
// checks.
QString field(const QVariantMap& record, const char* key) {
    const QVariant value = record.value(QLatin1String(key));
    return value.isNull() ? QString() : value.toString();
}

// A case-insensitive comparison folds each code point alone: folded so, a text contains a
// folded word exactly where it contains the word in any case.
QString foldedCase(const QString& text) {
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        // A surrogate pair is joined so that the fold applies to the whole code point, and ++i
        // consumes its low half. A lone surrogate goes through the single-unit branch unchanged in
        // pairing.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t fold = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, text.at(++i)));
            // A fold that lands above the basic plane is written back as two units.
            if (QChar::requiresSurrogates(fold)) {
                folded.append(QChar(QChar::highSurrogate(fold)));
                folded.append(QChar(QChar::lowSurrogate(fold)));
            } else {
                folded.append(QChar(char16_t(fold)));
            }
        } else {
            folded.append(QChar(char16_t(QChar::toCaseFolded(char32_t(unit.unicode())))));
        }
    }
    return folded;
}

// The rows' colours, set once on the table's column: a sheet of its own on every row or label
// would be parsed and matched again for each row. A sheet puts the column on the default
// palette: it is made white again.
QString rowStyleSheet() {
    return QStringLiteral("#buyerColumn { background: white; }"
                          "#newCustomerLabel { color: %1; }"
                          "#noResultsLabel { color: %2; }"
                          "#BuyerCell #lastAccess { color: #777; }")
        .arg(UIKitSupport::mainColor().name(), QColor(120, 120, 120).name());
}

// A 56-pixel row with one label and 16-pixel side margins. The label's objectName picks its colour
// from rowStyleSheet.
QWidget* oneLabelCell(const char* labelName, const QString& text) {
    auto* cell = new QWidget();
    cell->setFixedHeight(56);
    auto* row = new QVBoxLayout(cell);
    row->setContentsMargins(16, 0, 16, 0);
    auto* label = new QLabel(text, cell);
    label->setObjectName(QLatin1String(labelName));
    label->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 16));
    row->addWidget(label);
    return cell;
}

// A bundle picture decoded once for every row of every opening.
QImage rowPicture(const QString& name) {
    // Only successful decodes are kept, so a missing picture is looked up again on the next call.
    static QHash<QString, QImage> decoded;
    if (auto found = decoded.constFind(name); found != decoded.constEnd())
        return *found;
    const QImage image = UIKitSupport::bundleImage(name);
    if (!image.isNull())
        decoded.insert(name, image);
    return image;
}

// The picture at a row's left, where a buyer's picture stands.
ImageView* rowPictureView(QWidget* cell, const char* objectName, int y) {
    // A 44 by 44 square at x 12 ends at 56, which leaves 12 pixels before the text column at x 68.
    auto* view = new ImageView(cell);
    view->setObjectName(QLatin1String(objectName));
    view->setGeometry(12, y, 44, 44);
    view->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    return view;
}
} // namespace

SendReceiptListController::SendReceiptListController(QObject* parent)
    : ViewController(parent) {}

QWidget* SendReceiptListController::loadView() {
    auto* root = new QWidget();
    QVBoxLayout* column = ScreenRoot::whiteColumn(root);
    auto* searchView = new QWidget(root);
    searchView->setObjectName(QStringLiteral("searchView"));
    searchView->setStyleSheet(QStringLiteral("#searchView { background: #f2f2f2; }"));
    auto* searchRow = new QVBoxLayout(searchView);
    searchRow->setContentsMargins(8, 8, 8, 8);
    searchBar_ = new QLineEdit(searchView);
    searchBar_->setObjectName(QStringLiteral("searchBar"));
    searchBar_->setClearButtonEnabled(true);
    searchBar_->setMinimumHeight(32);
    searchRow->addWidget(searchBar_);
    column->addWidget(searchView);
    header_ = new QLabel(root);
    header_->setObjectName(QStringLiteral("header"));
    header_->setAlignment(Qt::AlignCenter);
    header_->setWordWrap(true);
    header_->setContentsMargins(16, 12, 16, 12);
    column->addWidget(header_);
    tableView_ = ScreenRoot::addTable(column, QStringLiteral("tableView"));
    tableView_->widget()->setObjectName(QStringLiteral("buyerColumn"));
    // The rows' selectors only work because the column carries the objectName "buyerColumn" that
    // the sheet names.
    tableView_->widget()->setStyleSheet(rowStyleSheet());
    connect(searchBar_, &QLineEdit::textChanged, this,
            [this](const QString& text) { searchBarTextDidChange(text); });
    // Return does not search: filtering already follows every keystroke, so it only drops the
    // focus.
    connect(searchBar_, &QLineEdit::returnPressed, this,
            [this] { searchBarSearchButtonClicked(); });
    // Scrolling the list puts the keyboard away too.
    connect(tableView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { searchBarSearchButtonClicked(); });
    return root;
}

void SendReceiptListController::viewDidLoad() {
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    // The title, skip button and header text are set here as well as on each appearance.
    viewWillAppear(false);
    navigationItem()->setHidesBackButton(true);
    // The overlay stays up until showBuyers or apiDidFailWithError hides it.
    displayLoadingIndicator();
    auto* client = new APIController(this);
    client->setDelegate(this);
    // The reply arrives in apiDidFinishDownloadingWithDictionary or apiDidFailWithError.
    client->getBuyersForUserId(User::instance().userId(), User::instance().token());
}

void SendReceiptListController::viewWillAppear(bool) {
    setTitle(listText("SendReceiptList", "sendReceipt"));
    navigationItem()->setTitle(title());
    navigationItem()->setRightBarButtonItem(BarButtonItem{listText("SendReceiptList", "ommit"),
                                                          QStringLiteral("skipButton"),
                                                          [this] { skip(); },
                                                          {},
                                                          true});
    header_->setText(listText("SendReceiptList", "header"));
}

void SendReceiptListController::viewDidDisappear(bool) {
    // Clears the highlight, so the row is not still selected when the list is shown again.
    tableView_->selectRowAtIndexPath(std::nullopt);
}

void SendReceiptListController::skip() {
    performSegueWithIdentifier(SignatureReceiptScreens::continueSegue, this);
}

// Any destination that takes a sale receives it when there is one. The form opened by
// buyerDataSegue also gets selectedBuyer_, which is none for the new-customer row.
void SendReceiptListController::prepareForSegue(StoryboardSegue& segue, QObject*) {
    ViewController* destination = segue.destinationViewController();
    if (segue.identifier() == SignatureReceiptScreens::buyerDataSegue) {
        if (auto* form = qobject_cast<SendReceiptDataController*>(destination))
            form->setBuyerDic(selectedBuyer_);
    }
    if (auto* receiver = dynamic_cast<SaleReceiver*>(destination); receiver && sale_)
        receiver->setSale(sale_);
}

SendReceiptListController::SearchKey
SendReceiptListController::searchKey(const QVariantMap& record) {
    SearchKey key;
    key.first = foldedCase(field(record, "firstName"));
    key.last = foldedCase(field(record, "lastName"));
    key.email = foldedCase(field(record, "email"));
    // Counts the space-separated pieces of "first last". "Ana María" and "López" give 3. Empty
    // first and last names give " ", which splits into 2 empty pieces.
    key.nameParts = (key.first + QLatin1Char(' ') + key.last).split(QLatin1Char(' ')).size();
    return key;
}

// Splits on spaces, trims each piece, drops empty ones and folds the rest. "  Ana  LO " gives
// "ana" and "lo".
QStringList SendReceiptListController::searchWords(const QString& text) {
    QStringList words;
    for (const QString& piece : text.split(QLatin1Char(' '))) {
        const QString word = piece.trimmed();
        if (!word.isEmpty())
            words << foldedCase(word);
    }
    return words;
}

// A record matches when every word appears in a name or in the e-mail, or when the count of words
// found in the names equals nameParts. With names "ana" and "lopez" (nameParts 2), the words "ana
// lopez x" score 2 name hits, so the record matches even though "x" appears nowhere. An empty word
// list always matches.
bool SendReceiptListController::keyMatches(const SearchKey& key, const QStringList& words) {
    int nameHits = 0;
    bool included = true;
    for (const QString& word : words) {
        const bool inName = key.first.contains(word) || key.last.contains(word);
        if (inName)
            ++nameHits;
        if (!inName && !key.email.contains(word))
            included = false;
    }
    return included || key.nameParts == nameHits;
}

// Builds a fresh key on each call; the table filter uses the keys made once on the worker instead.
bool SendReceiptListController::recordMatches(const QVariantMap& record, const QString& text) {
    return keyMatches(searchKey(record), searchWords(text));
}

void SendReceiptListController::searchBarTextDidChange(const QString& text) {
    // Emptied text, from the clear button or from deleting, ends filtering and puts the keyboard
    // away after kKeyboardAwayMs. The QPointer skips that step if the screen is gone by then.
    if (text.isEmpty()) {
        isFiltered_ = false;
        QPointer<SendReceiptListController> self(this);
        Clock::current().callAfter(kKeyboardAwayMs, this, [self] {
            if (self)
                self->searchBarSearchButtonClicked();
        });
    } else {
        isFiltered_ = true;
        filteredTableData_.clear();
        const QStringList words = searchWords(text);
        // Before the buyers arrive, the filtered list stays empty, so the table shows only the
        // new-customer and no-results rows.
        if (buyersList_)
            for (qsizetype i = 0; i < buyersList_->size(); ++i)
                if (keyMatches(searchKeys_[size_t(i)], words))
                    filteredTableData_.append(buyersList_->at(i));
    }
    tableView_->reloadData();
}

void SendReceiptListController::searchBarSearchButtonClicked() {
    if (searchBar_)
        searchBar_->clearFocus();
}

// Row 0 is the new-customer row, so row n reads entry n-1, and value() gives an empty map past the
// end. Unfiltered reads need buyersList_ to be set, which holds because the row count is 0 until
// then.
QVariantMap SendReceiptListController::recordAtRow(int row) const {
    const QVariantList& list = isFiltered_ ? filteredTableData_ : *buyersList_;
    return list.value(row - 1).toMap();
}

int SendReceiptListController::tableViewNumberOfRowsInSection(TableView*, int) {
    // A search with no matches still has 2 rows, new customer and no results. Three matches give 4
    // rows.
    if (isFiltered_)
        return filteredTableData_.isEmpty() ? 2 : 1 + int(filteredTableData_.size());
    // No rows at all until the buyers are loaded.
    return buyersList_ ? 1 + int(buyersList_->size()) : 0;
}

QWidget* SendReceiptListController::tableViewCellForRowAtIndexPath(TableView*,
                                                                   IndexPath indexPath) {
    if (indexPath.row == 0) {
        QWidget* cell =
            oneLabelCell("newCustomerLabel", listText("SendReceiptList", "newCustomer"));
        cell->setObjectName(QStringLiteral("NewBuyerCell"));
        // The add picture, drawn in the theme colour; the label lines up with the names below.
        ImageView* add = rowPictureView(cell, "newCustomerPicture", 6);
        View::setTag(add, 102);
        add->setImage(rowPicture(QStringLiteral("add_product_full.png")));
        add->setTemplate(true);
        add->setTintColor(UIKitSupport::mainColor());
        // The 68-pixel left margin lines the label up with the buyer names at x 68.
        cell->layout()->setContentsMargins(68, 0, 16, 0);
        return cell;
    }
    // While noMatches() holds, row 1 is the no-results row; selecting it does nothing.
    if (noMatches()) {
        QWidget* cell = oneLabelCell("noResultsLabel", listText("GlobalTexts", "noResults"));
        cell->setObjectName(QStringLiteral("NoResultsCell"));
        return cell;
    }
    const QVariantMap record = recordAtRow(indexPath.row);
    auto* cell = new QWidget();
    cell->setObjectName(QStringLiteral("BuyerCell"));
    cell->setFixedHeight(60);
    ImageView* picture = rowPictureView(cell, "userPicture", 8);
    ImageView* noPicture = rowPictureView(cell, "noPicture", 8);
    noPicture->setImage(rowPicture(QStringLiteral("avatar_nopicture_midsize.png")));
    const QString imageUrl = field(record, "buyerImageUrl");
    // Exactly one of the two views is shown: the downloaded picture when the record has a
    // buyerImageUrl, the bundled placeholder otherwise.
    picture->setVisible(!imageUrl.isEmpty());
    noPicture->setVisible(imageUrl.isEmpty());
    if (!imageUrl.isEmpty()) {
        // The row's child made after the view, so deleted after it: it never touches a view
        // half taken down.
        auto* downloader = new ImageDownloader(cell);
        downloader->setUrlString(imageUrl);
        downloader->setImageIndex(field(record, "buyerId"));
        downloader->setImageView(picture);
        downloader->downloadTheImage();
    }
    auto* name = new QLabel(cell);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 16));
    name->setText(
        QStringLiteral("%1, %2").arg(field(record, "lastName"), field(record, "firstName")));
    auto* lastAccess = new QLabel(cell);
    lastAccess->setObjectName(QStringLiteral("lastAccess"));
    lastAccess->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 13));
    const QVariant email = record.value(QStringLiteral("email"));
    // Only an e-mail key holding an empty string counts as "no e-mail", and then the name drops to
    // y 18 to sit alone in the 60-pixel row. A missing or null e-mail keeps the two-line layout
    // with an empty second line.
    const bool noEmail = email.isValid() && !email.isNull() && email.toString().isEmpty();
    name->setGeometry(68, noEmail ? 18 : 8, 230, 21);
    lastAccess->setGeometry(68, 31, 230, 21);
    lastAccess->setText(noEmail ? QString() : field(record, "email"));
    return cell;
}

void SendReceiptListController::tableViewDidSelectRowAtIndexPath(TableView*, IndexPath indexPath) {
    // The no-results row is not a buyer and ignores taps.
    if (noMatches() && indexPath.row != 0)
        return;
    // Row 0 clears the choice, so the form opens for a new buyer.
    if (indexPath.row == 0)
        selectedBuyer_.reset();
    else
        selectedBuyer_ = recordAtRow(indexPath.row);
    // Opened from a receipt form: the choice goes back to it.
    if (SendReceiptDataController* form = openingForm()) {
        form->takeBuyer(selectedBuyer_);
        navigationController()->popToViewController(form, true);
        return;
    }
    performSegueWithIdentifier(SignatureReceiptScreens::buyerDataSegue, this);
}

// at > 0 covers both cases: this screen not in the stack (-1) and at its root (0).
SendReceiptDataController* SendReceiptListController::openingForm() const {
    NavigationController* navigation = navigationController();
    if (!navigation)
        return nullptr;
    const QList<ViewController*> stack = navigation->viewControllers();
    const qsizetype at = stack.indexOf(const_cast<SendReceiptListController*>(this));
    return at > 0 ? qobject_cast<SendReceiptDataController*>(stack.at(at - 1)) : nullptr;
}

bool SendReceiptListController::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& answer) {
    // A missing answer or any success value other than "OK" takes the failure path and shows the
    // connection alert.
    if (!answer || answer->value(QStringLiteral("success")).toString() != QLatin1String("OK")) {
        apiDidFailWithError(TarvelloError{}, functionName);
        return true;
    }
    if (functionName == FunctionCode::GetBuyers) {
        // Thousands of buyers take long to sort and to fold for the search: off the main
        // thread, the overlay kept meanwhile.
        Worker::run(
            [list = answer->value(QStringLiteral("data")).toList()]() mutable {
                // stable_sort keeps the back end's order among buyers that subuserSort ranks as
                // equal.
                std::stable_sort(list.begin(), list.end(),
                                 [](const QVariant& a, const QVariant& b) {
                                     return subuserSort(a.toMap(), b.toMap(), nullptr) < 0;
                                 });
                std::vector<SearchKey> keys;
                keys.reserve(size_t(list.size()));
                for (const QVariant& record : std::as_const(list))
                    keys.push_back(searchKey(record.toMap()));
                return std::make_pair(std::move(list), std::move(keys));
            },
            [this](std::pair<QVariantList, std::vector<SearchKey>> buyers) {
                showBuyers(buyers.first, std::move(buyers.second));
            },
            this);
        return true;
    }
    // Replies to any other request only remove the overlay.
    hideLoadingIndicator();
    return true;
}

void SendReceiptListController::showBuyers(const QVariantList& sorted,
                                           std::vector<SearchKey> keys) {
    buyersList_ = sorted;
    searchKeys_ = std::move(keys);
    // A search typed while the list was loading is run again against the new list.
    if (isFiltered_)
        searchBarTextDidChange(searchBar_->text());
    else
        tableView_->reloadData();
    hideLoadingIndicator();
}

void SendReceiptListController::apiDidFailWithError(const TarvelloError&, int) {
    // Every failure is handled the same way: the overlay goes, and an alert with the connection
    // error and a single OK is shown.
    hideLoadingIndicator();
    auto* alert =
        SystemAlert::alertControllerWithTitle(QString(), listText("GlobalTexts", "connError"));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
    presentViewController(alert, true);
}
