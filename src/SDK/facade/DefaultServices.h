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

// How the merchant's session ends: a logout (the host's, or a request without screens that
// found the session expired), or an expiry (the inactivity timer, a 401 or 403 to any other
// request), which marks the session expired.
enum class SessionEnd { Logout, Expiry };

// The one road every end of the merchant's session takes, around the screens on show. The SDK's
// flow on screen (SDKSheetFlow::closeSessionUnder) and the sale screens of the application's main
// view (closeSessionUnderSale) keep what they write, wait for its answer and show it; an approved
// operation ends its flow or goes to its result. Without a sale holding the merchant, the
// application's window gives way to its login screen with the expiry notice at once, else once
// the merchant leaves the sale's screens; either way only after the screens presented over it
// that must stay have gone (a host's sheet whose flow runs, a screen writing to the back end).
void closeSession(SessionEnd how);
// closeSession(SessionEnd::Logout): the host's logout.
void logout();

} // namespace DefaultServices
