#pragma once

#include "api/FunctionCode.h"
#include "api/HTTPRequestConfigurator.h"
#include "api/Response.h"
#include "api/SaleOperationRequest.h"
#include "api/URLRequest.h"
#include "model/TrxType.h"
#include "platform/core/BackEndExchange.h"
#include "session/Session.h"
#include "session/SessionTimer.h"

#include <TarvelloSDK/TarvelloError.h>

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

class APIControllerDelegate;
class QNetworkReply;
class Sale;
class Tax;
struct LocationCoordinate;
using SalePtr = std::shared_ptr<Sale>;
using TaxList = std::vector<std::shared_ptr<Tax>>;

// The one client of the merchant back end's REST API.
//
// Delegate-style requests: create one APIController per request (owned by the caller, usually
// as a Qt child of the delegate), set the delegate, call one endpoint operation. The answer
// arrives later on the main thread through APIControllerDelegate with the request's function
// code. Destroying the client drops its request silently.
//
// Block-style requests are static operations with completion and failure callbacks, also
// delivered on the main thread.
class APIController : public QObject, public SessionTimerDelegate, public BackEndExchange {
    Q_OBJECT
public:
    using Completion = std::function<void(const Response& response)>;
    using Failure = std::function<void(const TarvelloError& error)>;
    using JsonCompletion = std::function<void(const QVariant& json)>;
    using DownloadCompletion =
        std::function<void(const QString& filePath, const std::optional<TarvelloError>& error)>;

    explicit APIController(QObject* parent = nullptr);
    ~APIController() override;

    int functionName() const { return functionName_; }
    void setFunctionName(int value) { functionName_ = value; }
    QByteArray receivedData() const { return receivedData_; }
    void setReceivedData(const QByteArray& value) { receivedData_ = value; }
    APIControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(APIControllerDelegate* value) { delegate_ = value; }
    // The host's API key a synchronous request carries: the one in force when the client was
    // made, or the one sendOnWorker() gives it, so a request sent from a worker does not depend on
    // the facade's later changes. A client made before the start takes the key in force when it
    // sends, and without any the request is not sent. (An asynchronous request reads the facade's
    // key through the start check when it is sent.)
    std::optional<QString> apiKey() const { return apiKey_; }
    void setApiKey(const std::optional<QString>& value) { apiKey_ = value; }

    // ---- transports of the delegate-style requests

    // Asynchronous multipart POST of the fields to base address + "/developers/api" + path.
    // False when the request could not be made (the delegate then gets apiDidFailWithError(),
    // later). Before the host's start the start-order assertion is raised first; when its handler
    // lets the call go on, the request is not sent and the delegate gets the error
    // kNotStartedError with the assertion's message.
    bool loadUrl(const QString& path, const QVariantMap& data);
    // Asynchronous GET with the values as query items.
    bool getUrl(const QString& path, const QVariantMap& data);
    // setFunctionName(code), then loadUrl() / getUrl().
    bool loadUrlWithCode(int code, const QString& path, const QVariantMap& data);
    bool getUrlWithCode(int code, const QString& path, const QVariantMap& data);
    // Synchronous multipart POST on the calling worker thread (its own network manager and event
    // loop); no delegate, no routing. Refused on the main thread, and without an API key (its
    // maker asserts the start order on the main thread: see sendOnWorker()). Nothing when the
    // exchange produced no reply, also when the application quit meanwhile (the request is aborted,
    // and once the application is closing none is sent); the request log keeps it either way.
    std::optional<QByteArray> loadSynchronousUrl(const QString& path, const QVariantMap& data);

    // The address of a delegate-style request: base address + "/developers/api" + path.
    static QString urlForPath(const QString& path);
    // An identifier or token percent-encoded for use as one path segment or query value.
    static QString escapedComponent(const QString& value);
    // A new random UUID, 36 upper-case characters.
    static QString uuid();

    // The code of the error (domain "APIController") a request made before the host's start gets
    // when the start-order assertion's handler lets the call go on; its text is the assertion's.
    static constexpr qint64 kNotStartedError = 4;

    // A synchronous request sent from a worker thread. The start order is checked here, on the
    // calling (main) thread, and the worker's client carries the API key read now. The reply
    // bytes (nothing when the exchange produced none) reach done on the main thread while the
    // context lives (no context: always). When the check's handler lets the call go on, nothing
    // is sent and done gets nothing, later.
    static void
    sendOnWorker(std::function<std::optional<QByteArray>(APIController& client)> request,
                 std::function<void(const std::optional<QByteArray>& reply)> done,
                 QObject* context = nullptr);

    // The reply router: routes the complete reply held in receivedData() to the delegate (answer,
    // session expiry or raw bytes by function code), hands the inactivity timer over after a
    // successful answer and enters the exchange in the request log. An expiry the delegate does
    // not take ends the session the request was sent under, never one opened since.
    void connectionDidFinishLoading(const QString& requestURL, const QByteArray& requestBody);

    // ---- the request with the back end
    // A delegate-style request went out and its reply has not reached the delegate yet: a large
    // reply being read off the main thread is still with the back end, so a lookup may still be
    // dropped then (its reply reaches nobody) and a write is still waited for.
    bool isWithBackEnd() const override { return withBackEnd_; }
    // The request writes, unless its function code is a lookup's (FunctionCode::isLookup). A
    // write holds the session it was sent under until its outcome has reached the delegate; a
    // login holds none.
    bool writes() const override { return !FunctionCode::isLookup(functionName_); }

    // Whether the answer says the session has expired: 401 or 403 as "response" "code", of the
    // answer or of its "content" when that is an object.
    static bool isSessionExpiry(const std::optional<QVariantMap>& answer);

    // ---- session hooks (the inactivity timer reaches a client after a successful reply)
    // Passes the expiry on to the delegate; false when there is none or it does not handle it.
    bool sessionExpired() override;
    // Tells the delegate when it watches the timer itself, else as sessionExpired().
    bool sessionExpiredFromTimer() override;

    // ---- request bodies

    static inline const QString multipartBoundary = QStringLiteral("0xKhTmLbOuNdArY");
    // A network reply of at least this many bytes is read (logged and parsed) off the main
    // thread before it is routed.
    static constexpr qsizetype kReadOnWorkerBytes = 16 * 1024;
    // For tests: runs on the worker before each large reply is read there, so a test can hold the
    // read; none by default. Set it while no reply is being read.
    static void setWorkerReadGate(std::function<void()> gate);
    // Multipart form body of the delegate-style POSTs. Nothing (and the reason in *error) when a
    // key or value holds the boundary or a key holds a quote or a line break.
    static std::optional<QByteArray> bodyFromDictionary(const QVariantMap& fields,
                                                        QString* error = nullptr);
    // Form-data body with the one field "data" holding the fields as compact JSON.
    static std::optional<QByteArray> HTTPBodyFromDictionary(const QVariantMap& fields,
                                                            QString* error = nullptr);
    // Form-data body from part descriptions {"name", "value"} or {"name", "fileName",
    // "contentType"}.
    static std::optional<QByteArray> formDataBodyForParameter(const QVariantList& parts,
                                                              QString* error = nullptr);
    // "data=" followed by the fields as compact JSON.
    static QByteArray HTTPBodyURLEncodeFromDictionary(const QVariantMap& fields);

    // ---- request log and connection type

    // Adds an entry {"size", "host", "body", "response", "time"} after redacting secrets and
    // card data; trims the oldest entries while the total exceeds 1,000,000 characters.
    static void logRequest(const QString& url, const QString& body, const QString& response);
    static QVariantList getRequestLog();
    // "NO INTERNET", "WIFI", "2G", "3G", "4G", or nothing.
    static std::optional<QString> connectionType();
    // The name of a connection from its reachability and medium (QNetworkInformation's enums as
    // integers) and, on a cellular network, the radio technology ("GPRS", "Edge", "CDMA1x",
    // "WCDMA", "HSDPA", "HSUPA", "CDMAEVDORev0", "CDMAEVDORevA", "CDMAEVDORevB", "eHRPD", "LTE").
    static std::optional<QString> connectionTypeFor(int reachability, int transportMedium,
                                                    const QString& radioTechnology);

    // ---- block-style requests

    static URLRequest requestWithConfiguration(const HTTPRequestConfigurator& configurator);
    static void requestWithConfigurator(std::shared_ptr<HTTPRequestConfigurator> configurator,
                                        Completion completion, Failure failure);
    static void handleURLRequest(const URLRequest& request, Completion completion, Failure failure);
    static void handleFileDownloadRequest(const URLRequest& request, DownloadCompletion completion,
                                          Failure failure);

    static void get(const QString& url, Completion completion, Failure failure);
    static void getWithConfigurator(const QString& url,
                                    const std::function<void(HTTPRequestConfigurator&)>& configure,
                                    Completion completion, Failure failure);
    static void getWithParameters(const QString& url, const QVariantMap& parameters,
                                  Completion completion, Failure failure);
    static void downloadFromURL(const QString& url, const QVariantMap& parameters,
                                DownloadCompletion completion, Failure failure);
    static void postWithJsonContent(const QString& url, const QByteArray& content,
                                    const QString& contentType, Completion completion,
                                    Failure failure);
    static void postWithParameters(const QString& url, const QVariantMap& parameters,
                                   Completion completion, Failure failure);
    static void postImage(const QString& url, const QImage& image, Completion completion,
                          Failure failure);
    static void post(const QString& url, Completion completion, Failure failure);
    static void put(const QString& url, const std::optional<QByteArray>& jsonContent,
                    Completion completion, Failure failure);
    static void deleteWithParameters(const QString& url, const QVariantMap& parameters,
                                     Completion completion, Failure failure);
    static std::shared_ptr<HTTPRequestConfigurator>
    createPostFormURLEncodedConfiguratorWithURL(const QString& url);

    // GET of base address + "/api" + path with the session token; the parsed reply or an error,
    // on the main thread. A 401 expires the session and calls neither callback.
    void getV2(const QString& path, JsonCompletion completion, Failure failure);

    // ---- login and user account

    void loadUser(const QString& email, const QString& password, const QString& uuid,
                  const QString& os, const QString& model, const QString& versionName,
                  const QString& versionCode);
    void checkPassword(const QString& password, const QString& userId, const QString& token);
    void getUserExtraInfo(const QString& userId, const QString& token);
    // A null password sends the e-mail alone.
    void recoverPasswordWithEmail(const QString& email, const QString& password);
    void isValidToken(const QString& token, const QString& userId, const QString& uuid,
                      const QString& os, const QString& model, const QString& versionName,
                      const QString& versionCode);
    void setBranchId(const QString& branchId, const QString& userId, const QString& token);
    void savePushToken(const QString& pushToken, const QString& userId, const QString& token,
                       const QString& deviceId);
    void getHelpUrl();
    void acceptTermsForUserId(const QString& userId, const QString& token);
    // A null image sends no image part.
    void createUserWithEmail(const QString& email, const QString& password,
                             const QString& firstName, const QString& lastName,
                             const QImage& image);
    void userExtraInfoWithId(const QString& userId, const QString& token, const QString& firstName,
                             const QString& lastName, const QString& address,
                             const QString& provinceId, const QString& city, const QString& zipCode,
                             const QString& birthdate, const QString& phone,
                             const QString& occupation);
    void activateAccountWithId(const QString& userId, const QString& token,
                               const QString& accountName, const QString& accountUniqueNumber,
                               const QString& accountPersonalIdNumber);
    void getBankNameWithCBU(const QString& cbu, const QString& userId, const QString& token);
    void confirmAccountWithToken(const QString& token);
    static void linkCBUOrAlias(const QString& cbuOrAlias, const QByteArray& jsonContent,
                               Completion completion, Failure failure);

    // ---- batches, settings and PIN

    void getBatchforUserId(const QString& userId, const QString& token);
    void getBatchHistoryforUserId(const QString& userId, const QString& token);
    void closeBatchWithInstallmentId(const QString& installmentId, const QString& userId,
                                     const QString& token);
    void updateSetupSettingsWithUserId(const QString& userId, const QString& token, bool buyersOn,
                                       bool catalogOn, bool tipsOn, bool subusersOn);
    // Synchronous: call from a worker thread; the reply bytes for the caller to parse.
    std::optional<QByteArray> getSettingsWithUserId(const QString& userId, const QString& token);
    // A null image asks the back end to delete the picture.
    void updateUserPicture(const QImage& image, const QString& userId, const QString& token);
    void updateTaxSettingsDefaultTaxRate(float rate, const QString& name, const QString& userId,
                                         const QString& token);
    void updateTipSettingsAllowTips(bool allowTips, const QString& userId, const QString& token);
    void updateTipSettingsDefaultTip(int defaultTip, const QString& userId, const QString& token);
    void updateTipSettingsWithTipAndTipAndTip(float tip1, float tip2, float tip3,
                                              const QString& userId, const QString& token);
    void updateTipSettingsMandatoryTip(float mandatoryTip, const QString& userId,
                                       const QString& token);
    void updateDiscountSettingsAllowDiscounts(bool allowDiscounts, const QString& userId,
                                              const QString& token);
    void updateDiscountSettingsWithDiscountAndDiscountAndDiscount(float discount1, float discount2,
                                                                  float discount3,
                                                                  const QString& userId,
                                                                  const QString& token);
    void updateDiscountSettingsDefaultDiscount(int defaultDiscount, const QString& userId,
                                               const QString& token);
    void updateSignaturePresent(bool present, const QString& userId, const QString& token);
    void updateCatalogEnabled(bool enabled, const QString& userId, const QString& token);
    void updateBuyersEnabled(bool enabled, const QString& userId, const QString& token);
    void updateSubusersEnabled(bool enabled, const QString& userId, const QString& token);
    void tutorialSettingsUpdateUserId(const QString& userId, const QString& token, bool amount,
                                      bool catalog, bool salesHistory, bool buyers,
                                      bool editCatalog, bool subusers, bool configuration);
    void updateFeedbackSettings(bool enabled, const QString& userId, const QString& token);
    void setApplicationLanguage(const QString& language, const QString& userId,
                                const QString& token);
    void setExchangeRate(float rate, const QString& currencyCode, const QString& userId,
                         const QString& token);
    void updateSettingsCatalogOn(bool catalogOn, const QString& userId, const QString& token);
    void setPin(const QString& pin, const QString& userId, const QString& token);
    void checkPin(const QString& pin, const QString& userId, const QString& token);
    void getAgreementNumbersForToken(const QString& token);

    // ---- operation status, signature and receipts; sale history and operation lookup

    void registerSignatureForSaleId(const QString& saleId, const QImage& signature,
                                    const QString& userId, const QString& token);
    void registerPersonalIdForSaleId(const QString& saleId, const QString& personalIdType,
                                     const QString& personalIdNumber, const QString& userId,
                                     const QString& token);
    void adjustTip(double tip, const QString& saleId, const QString& userId, const QString& token);
    // The address is sent without leading and trailing spaces.
    void sendInvoiceForSaleId(const QString& saleId, const QString& email, const QString& userId,
                              const QString& token, bool isResend);
    // The reply reaches the delegate as raw bytes.
    void printInvoiceForSaleId(const QString& saleId, const QString& userId, const QString& token);
    void operationStatus(bool status, const QString& operationId, const QString& userId,
                         const QString& token);
    // Without EMV tags no "emvTags" field is sent.
    void operationStatusTrack(bool status, const QString& operationId, const QString& track,
                              const QString& ksn, const std::optional<QVariantMap>& emvTags,
                              const QString& userId, const QString& annulmentReason,
                              const QString& token);
    // Synchronous: call from a worker thread; the reply bytes.
    std::optional<QByteArray> operationStatusEmvTags(bool status, const QString& operationId,
                                                     const std::optional<QVariantMap>& emvTags,
                                                     const QString& userId, const QString& token);
    // Synchronous: call from a worker thread; the reply bytes of the operation's look-up, as
    // getSaleInfo() asks for it.
    std::optional<QByteArray> operationInfo(qint64 operationId, const QString& userId,
                                            const QString& token);
    void getSaleHistoryFromUserId(const QString& userId, const QString& token,
                                  const QString& subuserId, const QString& buyerId,
                                  const QString& freeTextSearch, int pageNumber);
    // Dates are written as days of the device's time zone.
    void getSaleHistoryFromUserIdFromTo(const QString& userId, const QString& token,
                                        const QString& subuserId, const QString& buyerId,
                                        const QDateTime& from, const QDateTime& to,
                                        const QString& freeTextSearch, int pageNumber);
    void getSaleWithId(qint64 saleId, const QString& userId, const QString& token);
    void getSaleInfo(qint64 operationId, const QString& userId, const QString& token);
    void getSaleInfoForExternalReference(const QString& reference, const QString& userId,
                                         const QString& token);
    void getSalesSummaryFrom(const QDateTime& from, const QDateTime& to, const QString& token);

    // ======== sale registration, refunds and voids (APIControllerSales.cpp)

    // How every sale operation goes, its fields read from the sale on the calling thread (the
    // main thread): the refund (MakeRefund) for TrxType::Refund, the void (MakeAnnulation) for
    // TrxType::Annulment, else the registration (SavePayment). A registration goes synchronously
    // for a card read by chip or contactless or marked "pei" (any transaction type but the empty
    // text, "manual", "prepaid" and "WALLET") and for a sale without a card record; a refund or
    // void for the same types and "WALLET". The others go asynchronously.
    static SaleOperationRequest saleOperationRequest(const Sale& sale, TrxType operation,
                                                     const QString& userId, const QString& token);
    // Sends the request with this client's API key; it reads no sale and no session. A
    // synchronous one goes on the calling worker thread, answering the reply bytes (nothing when
    // the exchange failed or the call was made on the main thread); an asynchronous one to the
    // delegate on the main thread, answering nothing.
    std::optional<QByteArray> sendSaleOperation(const SaleOperationRequest& request);
    // Sends a synchronous request on a worker (sendOnWorker()).
    static void
    sendSaleOperationOnWorker(const SaleOperationRequest& request,
                              std::function<void(const std::optional<QByteArray>& reply)> done,
                              QObject* context = nullptr);

    // Registration (SavePayment), refund (MakeRefund) and void (MakeAnnulation) of the sale:
    // saleOperationRequest() then sendSaleOperation(). Call on the main thread, which reads the
    // sale; there a synchronous one is refused and answers nothing.
    std::optional<QByteArray> registerSale(const Sale& sale, const QString& userId,
                                           const QString& token);
    std::optional<QByteArray> makeRefundForSale(const Sale& sale, const QString& userId,
                                                const QString& token);
    std::optional<QByteArray> makeAnnulationForSale(const Sale& sale, const QString& userId,
                                                    const QString& token);
    // The fields registerSale() sends for the sale (line pictures included); sends nothing.
    static QVariantMap registerSaleFields(const Sale& sale, const QString& userId,
                                          const QString& token);
    // The reduced registration fields, without card, payment method or references; sends nothing.
    static QVariantMap prepareRegisterSalePayloadWithSale(const Sale& sale, const QString& userId,
                                                          const QString& token);
    void cancelOperationWithId(const QString& operationId, const QString& userId,
                               const QString& token, const QString& pin,
                               const QString& paymentMethodType);
    // The record is a back-end sale record ("saleId", "currency", "latitude", "longitude").
    void makePartialRefundForSale(const QVariantMap& saleRecord, double amount,
                                  const QString& userId, const QString& token);
    void makeRefundEMVTagsForUserId(const QString& userId, const QString& token, double amount);

    // ======== prepaid cards (APIControllerSales.cpp)

    void payWithPrepaidCard(const QString& cardNumber, const QString& pin, const Sale& sale,
                            const QString& token);
    void rechargeAmount(double amount, const QString& cardNumber, const QString& token);
    void sendRechargeReceiptToEmail(const QString& email, const QString& rechargeId,
                                    const QString& token);
    // Does nothing: sends no request and calls no delegate.
    void sentRechargeInvoiceForSubsidiary(const QVariant& subsidiary, const QVariant& rechargeId,
                                          const QVariant& date, const QVariant& phoneNumber,
                                          const QVariant& carrier, double amount);

    // ======== installments, banks, issuers and promotions (APIControllerInstallments.cpp)

    void getInstallmentsWithUserId(const QString& userId, const QString& token, double amount);
    void getBanksWithUserId(const QString& userId, const QString& token);
    void getInstallmentsForCard(const QString& issuerName, const QString& userId,
                                const QString& token);
    void getInstallmentsForBank(const QString& bankName, const QString& userId,
                                const QString& token);
    void getPromotionForSale(const Sale& sale, const QString& userId, const QString& token);
    void getInstallmentsForSale(const Sale& sale, const QString& userId, const QString& token);
    void getInstallmentsForBin(const QString& bin, const QString& userId, const QString& token,
                               double total, const std::optional<QString>& from);
    void getIssuersWithUserId(const QString& userId, const QString& token);

    // ======== block-style payment and account calls (APIControllerPayments.cpp)
    // The user id and token come from the logged-in User.

    static void dccVerificationForCardEncryptedData(const QString& encryptedData,
                                                    const QString& ksn, const QString& entryMode,
                                                    const QString& installments, const QString& bin,
                                                    double amount, double taxAmount,
                                                    double tipAmount, const QString& reader,
                                                    Completion completion, Failure failure);
    static void getOperationWithIdentifier(const QString& identifier, Completion completion,
                                           Failure failure);
    static void getMultipleTaxesOnCompletion(std::function<void(const TaxList& taxes)> completion,
                                             Failure failure);
    static void performSale(const Sale& sale, std::function<void(SalePtr sale)> completion,
                            Failure failure);
    static void getAccountCBUStatus(std::function<void(const QVariantMap& json)> completion,
                                    Failure failure);
    void generateShareTokenWithTitle(const QString& title, double amount,
                                     const QString& currencyCode, const QString& quantity);
    void sharePaymentButton(const QString& buttonId, const QString& email);

    // ======== catalog, discounts and private installments (APIControllerCatalog.cpp)

    void saveCategoryWithName(const QString& name, const QString& description,
                              const QString& categoryOwnerId,
                              const std::optional<QString>& categoryId, const QString& userId,
                              const QString& token);
    // Synchronous (worker thread): the reply bytes, nothing when the request failed.
    std::optional<QByteArray> getCategoriesForUserId(const QString& userId, const QString& token);
    void deleteCategoryId(const QString& categoryId, const QString& userId, const QString& token,
                          bool deleteContent);
    // A null image sends no picture; no product id creates a product.
    void saveProductWithName(const QString& name, double price, const QString& description,
                             const QImage& image, const TaxList& taxes, const QString& currencyCode,
                             const QString& categoryId, const QColor& color, bool deleteImage,
                             const std::optional<QString>& productId, const QString& userId,
                             const QString& token);
    void saveFavoriteWithProductId(const QString& productId, const QString& position,
                                   const QString& userId, const QString& token);
    std::optional<QByteArray> getProductsForUserId(const QString& userId, const QString& token);
    void deleteProductIds(const QString& productIds, const QString& userId, const QString& token);
    void deleteFavoritesIds(const QString& favoriteIds, const QString& userId,
                            const QString& token);
    void assignCategoryId(int categoryId, const QString& productIds, const QString& userId,
                          const QString& token);
    std::optional<QByteArray> getDiscountsForUserId(const QString& userId, const QString& token);
    // A discount id of 0 creates a discount.
    void saveDiscountWithName(const QString& name, double percentage, double amount, int discountId,
                              const QString& userId, const QString& token);
    void deleteDiscountsIds(const QString& discountIds, const QString& userId,
                            const QString& token);
    void setPrivateInstallmentsOrder(const QStringList& order, const QString& userId,
                                     const QString& token);
    void savePrivateInstallmentWithId(const QString& installmentId, const QString& issuer,
                                      const QString& key, const QString& type, bool enabled,
                                      const QString& startingOn, const QString& endingOn,
                                      const QVariantList& installments, const QString& userId,
                                      const QString& token);
    void deletePrivateInstallmentsWithId(const QString& installmentId, const QString& userId,
                                         const QString& token);

    // ======== sub-users, buyers, feedback and balances (APIControllerBuyers.cpp)

    void getSubUsersForUserId(const QString& userId, const QString& token);
    // A null image sends no picture.
    void saveSubUserWithId(const QString& subUserId, const QString& email, const QString& firstName,
                           const QString& lastName, const QImage& image, bool canAccessUserHistory,
                           bool canAccessFullHistory, bool canMakeRefunds, bool canMakeCancelations,
                           bool canEditCatalog, bool canEditGeneralSettings, bool canCreateSubUsers,
                           bool canAccessBuyers, const QString& createdByUserId,
                           const QString& userId, const QString& token);
    void updateSubUserWithId(const QString& subUserId, bool state, const QString& userId,
                             const QString& token, const std::optional<QString>& newParentUserId);
    void deleteSubUserWithId(const QString& subUserId, const QString& userId, const QString& token,
                             const std::optional<QString>& newParentUserId);
    void transferSubusersFromParentId(const QString& fromParentId, const QString& toParentUserId,
                                      const QString& userId, const QString& token);
    void getBuyersForUserId(const QString& userId, const QString& token);
    void getBuyersWithId(const QString& buyerId, const QString& token);
    void saveBuyerWithId(const QString& buyerId, const QString& email, const QString& fullName,
                         const QImage& image, const QString& address, const QString& province,
                         const QString& city, const QString& zipCode, const QString& countryId,
                         const QString& birthdate, const QString& phone, const QString& personalId,
                         const QString& personalIdType, const QString& saleId,
                         const QString& userId, const QString& token, const QString& deleteImage);
    void deleteBuyerWithId(const QString& buyerId, const QString& userId, const QString& token);
    void getCountriesWithUserId(const QString& userId, const QString& token);
    void getBuyersWithPersonalId(const QString& personalId, const QString& token);
    void getFeedbackWithUserId(const QString& userId, const QString& token,
                               const QString& freeTextSearch, int pageNumber);
    void setFeedbackReadState(bool read, const QString& feedbackId, const QString& userId,
                              const QString& token);
    void getFeedbacksWithToken(const QString& token, int pageNumber);
    void getFeedbackMessagessWithId(const QString& feedbackId, const QString& token);
    void saveFeedbackReply(const QString& message, const QString& feedbackId, const QString& token);
    void getBalanceForUserId(const QString& userId, const QString& token);
    void getBankAccountForUserId(const QString& userId, const QString& token);
    void makeCashoutOfAmount(double amount, const QString& userId, const QString& token,
                             const QString& account);

    // ======== recharges, service payments, deposits and the reader shop (APIControllerShop.cpp)

    // The data holds "email", "password", "name", "ruc", "contactPhone" and "agentPhone".
    void createUserWithData(const QVariantMap& data);
    void checkPinWithTokenSubsidiaryId(const QString& pin, const QString& token, int subsidiaryId);
    void rechargeBalanceForToken(const QString& token);
    void getCarriersForToken(const QString& token);
    void makeRechargeForCompany(const QString& company, const LocationCoordinate& location,
                                const QString& phoneNumber, const QString& currencyCode,
                                double amount, const QString& token);
    void getCompaniesForToken(const QString& token);
    void getReceiptsForService(const QString& service, const QString& customerNumber,
                               const QString& token);
    void makePaymentForService(const QString& service, const LocationCoordinate& location,
                               const QString& accountNumber,
                               const QString& retrievalReferenceNumber, const QString& receiptId,
                               const QString& referenceId, const QString& currencyCode,
                               double totalAmount, double fee, const QString& token);
    static void getDepositsWithStates(const QStringList& states, unsigned long offset,
                                      unsigned long limit, const QString& token,
                                      Completion completion, Failure failure);
    void readerCheckedWithToken(const QString& token, const QString& os, const QString& model,
                                bool success);
    void selectReader(const QString& reader, const QString& userId, const QString& token);
    void getBuyReadersDataWithToken(const QString& token);
    void getWalletCardsWithToken(const QString& token);
    // The purchase dictionary of the shop screens: "items", "billingAddress", "payments",
    // "promotionId", "realAmount", "shipping", "payment". Refused (the delegate gets
    // apiDidFailWithError) when an entry it reads is missing.
    void buyReaderWithToken(const QString& token, const QVariantMap& data);
    void getBuyReadersPickUpLocationsAtState(const QString& state, const QString& token);
    // The name in plain upper-case ASCII: accents and other marks dropped ("Córdoba" gives
    // "CORDOBA"); a letter without an ASCII form is left out.
    static QString foldedProvinceName(const QString& name);

private:
    bool send(const QString& method, const QString& path, const QVariantMap& data);
    void startReply(QNetworkReply* reply, const QByteArray& body);
    void failLater(const TarvelloError& error);
    void deliverFailureLater(const TarvelloError& error);
    void routeReply(QNetworkReply* reply, const QByteArray& body);
    // The reply router's two steps: reading a complete reply (the request log's entry, the
    // parse, the console's text of it) touches no state of the client and runs on any thread;
    // routing the read reply to the delegate runs on the main thread.
    struct ReadReply;
    static ReadReply readReply(int code, const QByteArray& buffer, const QString& requestURL,
                               const QByteArray& requestBody, const QString& contentType);
    void routeReadReply(int code, ReadReply& reply);

    int functionName_ = 0;
    QByteArray receivedData_;
    APIControllerDelegate* delegate_ = nullptr;
    std::optional<QString> apiKey_;
    QPointer<QNetworkReply> reply_;
    QString replyContentType_;
    bool timerHandedOver_ = false;
    bool withBackEnd_ = false;
    // Counts the requests sent: the read reply of one that a later request replaced reaches
    // nobody.
    quint64 sent_ = 0;
    // The session the request was sent under: its reply speaks of that session alone. A write
    // holds it until the delegate has taken the outcome.
    std::shared_ptr<Session> session_;
    Session::Hold writeHold_;
};
