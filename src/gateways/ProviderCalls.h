#pragma once

#include <QDateTime>
#include <QString>

#include "settings/AppSettings.h"

// The provider questions the send cycle and the delivery poll ask, each on
// clients made for that one question.

// Registers a Dataport account session; returns its id.
QString OpenDataportSession(const AppSettings& s);
// Sends one message through Dataport; returns the first result's MessageID or "".
QString SendDataport(const AppSettings& s, const QString& text, const QString& phone);
// Delivery state of one Dataport message: its Status when Error is "0", else Error.
QString QueryDataportStatus(const AppSettings& s, const QString& messageId);
// Delivery state of one TTMesaj message, as the service gives it.
QString QueryTTMesajStatus(const AppSettings& s, const QString& messageId);

// Pelinta expiry: the instant four hours after the send.
QDateTime pelintaExpiry(const QDateTime& sendDate);
// Sends one message through Pelinta with send time `now`; the answer is not read.
void SendPelinta(const AppSettings& s, const QString& text, const QString& phone,
                 const QDateTime& now = QDateTime::currentDateTime());

// The address the older FastSMS service is posted to for sending: "SMS Firma 2
// WSDL Adres" when "SMS Firma 2 WSDL Kullan" is exactly "1", otherwise "SMS
// Firma 2 URL Adres" (used as the endpoint either way; empty: the built-in one).
QString FastSmsSendAddress(const QString& iniPath);
