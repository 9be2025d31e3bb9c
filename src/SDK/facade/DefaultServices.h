#pragma once

// The library's one place of defaults for services whose implementation lives in a higher layer
// than the code that uses them: the catalog source (model uses it, the back-end source is in
// api), the session expiry (session and api use it, the login layer ends the session), the
// image downloader's connections (ui_kit uses them, the network transport is in api), the
// model's plain alerts (the model sits below the screens) and printing (the screens use it, the
// system's printers are reached in platform/print). It runs once, when the library is
// loaded; services defined with their implementation make their own default on first need
// (Clock, UserDefaults, DocumentsFolder, LocationProviderFactory, APIConfiguration, the screens'
// services). The coming reader factory follows the same rule: its default is made where it is
// defined, or installed here if its users sit below it.
namespace DefaultServices {

// Installs the defaults above; installing them again replaces them with new ones. Among them,
// the payment screens' end for a sale left after the session closed under it: the application's
// login screen (setClosedSessionEnd).
void install();

// Logs the merchant out around the screens on show: the SDK's flow on screen
// (SDKSheetFlow::closeSessionUnder) and the sale screens of the application's main view
// (closeSessionUnderSale); without a sale holding the merchant, the application's window gives
// way to its login screen with the expiry notice at once (sessionClosedUnderApplication), else
// once the merchant leaves the sale's screens. The one way the host's logout and every other
// logout of the SDK take.
void logout();

} // namespace DefaultServices
