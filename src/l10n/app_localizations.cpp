/*
 * Picks user-visible texts out of two constant tables by language and builds the few messages that
 * carry a count or a detail. A locale or code is mapped by lookup and forLanguage to one of five
 * shared instances, and that instance's language then indexes kTexts and kExtras directly, without
 * a bounds check. The order of rows and columns here therefore has to stay in step with the Text
 * and Language enums of the class. The tables are read only, and the instances do not change once
 * built.
 */
#include "l10n/app_localizations.h"

namespace {

// Columns in the order en, nl, de, fr, es; rows in the order of the getters.
const char16_t *const kTexts[][5] = {
    {u"Log in", u"Inloggen", u"Anmelden", u"Connexion", u"Iniciar sesión"},
    {u"Password", u"Wachtwoord", u"Passwort", u"Mot de passe", u"Contraseña"},
    {u"At least 10 characters", u"Minimaal 10 tekens", u"Mindestens 10 Zeichen", u"Au moins 10 caractères", u"Mínimo 10 caracteres"},
    {u"Confirm password", u"Bevestig wachtwoord", u"Passwort bestätigen", u"Confirmer le mot de passe", u"Confirmar contraseña"},
    {u"Create account", u"Account aanmaken", u"Konto erstellen", u"Créer un compte", u"Crear cuenta"},
    {u"I agree to the terms and privacy policy", u"Ik ga akkoord met de voorwaarden en privacyverklaring", u"Ich stimme den Bedingungen und der Datenschutzerklärung zu", u"J’accepte les conditions et la politique de confidentialité", u"Acepto las condiciones y la política de privacidad"},
    {u"Terms", u"Voorwaarden", u"Bedingungen", u"Conditions", u"Condiciones"},
    {u"Privacy", u"Privacy", u"Datenschutz", u"Confidentialité", u"Privacidad"},
    {u"New here? Create an account", u"Nieuw hier? Account aanmaken", u"Neu hier? Konto erstellen", u"Nouveau ? Créer un compte", u"¿Nuevo aquí? Crea una cuenta"},
    {u"Already have an account? Log in", u"Al een account? Inloggen", u"Schon ein Konto? Anmelden", u"Déjà un compte ? Se connecter", u"¿Ya tienes cuenta? Inicia sesión"},
    {u"Log in with code", u"Inloggen met code", u"Mit Code anmelden", u"Se connecter avec un code", u"Entrar con código"},
    {u"Sign-in code", u"Inlogcode", u"Anmeldecode", u"Code de connexion", u"Código de acceso"},
    {u"Send sign-in link", u"Stuur inloglink", u"Anmeldelink senden", u"Envoyer un lien de connexion", u"Enviar enlace de acceso"},
    {u"Send a new sign-in link", u"Nieuwe inloglink sturen", u"Neuen Anmeldelink senden", u"Envoyer un nouveau lien", u"Enviar un enlace nuevo"},
    {u"Send a new code", u"Nieuwe code sturen", u"Neuen Code senden", u"Envoyer un nouveau code", u"Enviar un código nuevo"},
    {u"Confirm email", u"E-mail bevestigen", u"E-Mail bestätigen", u"Confirmer l’e-mail", u"Confirmar correo"},
    {u"Confirmation code", u"Bevestigingscode", u"Bestätigungscode", u"Code de confirmation", u"Código de confirmación"},
    {u"Authenticator code", u"Authenticator-code", u"Authenticator-Code", u"Code d’authentification", u"Código del autenticador"},
    {u"Passkey", u"Passkey", u"Passkey", u"Clé d’accès", u"Llave de acceso"},
    {u"Continue with Google", u"Doorgaan met Google", u"Weiter mit Google", u"Continuer avec Google", u"Continuar con Google"},
    {u"Continue with Microsoft", u"Doorgaan met Microsoft", u"Weiter mit Microsoft", u"Continuer avec Microsoft", u"Continuar con Microsoft"},
    {u"Other sign-in methods", u"Andere inlogmethodes", u"Andere Anmeldemethoden", u"Autres modes de connexion", u"Otros métodos de acceso"},
    {u"Show other sign-in methods", u"Andere inlogmethodes tonen", u"Andere Anmeldemethoden zeigen", u"Afficher d’autres modes de connexion", u"Mostrar otros métodos de acceso"},
    {u"Account", u"Account", u"Konto", u"Compte", u"Cuenta"},
    {u"Cancel", u"Annuleren", u"Abbrechen", u"Annuler", u"Cancelar"},
    {u"Working…", u"Bezig…", u"Bitte warten…", u"Patientez…", u"Un momento…"},
    {u"Globe", u"Globe", u"Globus", u"Globe", u"Globo"},
    {u"Logbook", u"Logboek", u"Logbuch", u"Carnet", u"Diario"},
    {u"Dive", u"Duik", u"Tauchgang", u"Plongée", u"Inmersión"},
    {u"Site", u"Locatie", u"Spot", u"Site", u"Sitio"},
    {u"Buddy", u"Buddy", u"Buddy", u"Binôme", u"Buddy"},
    {u"More", u"Meer", u"Mehr", u"Plus", u"Más"},
    {u"Language", u"Taal", u"Sprache", u"Langue", u"Idioma"},
    {u"System", u"Systeem", u"System", u"Système", u"Sistema"},
    {u"Follows this device’s language", u"Volgt de taal van dit apparaat", u"Folgt der Sprache dieses Geräts", u"Suit la langue de cet appareil", u"Sigue el idioma de este dispositivo"},
    {u"Nederlands", u"Nederlands", u"Nederlands", u"Nederlands", u"Nederlands"},
    {u"English", u"English", u"English", u"English", u"English"},
    {u"Deutsch", u"Deutsch", u"Deutsch", u"Deutsch", u"Deutsch"},
    {u"Français", u"Français", u"Français", u"Français", u"Français"},
    {u"Español", u"Español", u"Español", u"Español", u"Español"},
    {u"Not connected — working on this device", u"Niet verbonden — werken op dit apparaat", u"Nicht verbunden — Arbeit auf diesem Gerät", u"Hors ligne — travail sur cet appareil", u"Sin conexión — trabajando en este dispositivo"},
    {u"Send failed", u"Verzenden mislukt", u"Senden fehlgeschlagen", u"Échec de l'envoi", u"Envío fallido"}
};

// Pieces of the three offline messages that are put together at run time, one set per language.
// The spaces and dashes that join the pieces belong to the texts, so the code that concatenates
// them adds none.
struct Extras
{
    const char16_t *sendFailedJoin;
    const char16_t *disconnectedLead;
    const char16_t *disconnectedTail;
    // Used without a count in front, since the text holds its own 1.
    const char16_t *pendingOne;
    const char16_t *pendingOtherTail;
};

// Rows follow the Language enum (En, Nl, De, Fr, Es), and the initialisers are positional:
// swapping two fields of Extras without swapping them here would still compile and mix up the
// texts.
const Extras kExtras[5] = {
    {u" — ", u"Not connected — ", u" waiting to send", u"1 dive waiting to send", u" dives waiting to send"},
    {u" — ", u"Niet verbonden — ", u" wachten op verzenden", u"1 duik wacht op verzenden", u" duiken wachten op verzenden"},
    {u" — ", u"Nicht verbunden — ", u" warten aufs Senden", u"1 Tauchgang wartet aufs Senden", u" Tauchgänge warten aufs Senden"},
    {u" — ", u"Hors ligne — ", u" en attente d'envoi", u"1 plongée en attente d'envoi", u" plongées en attente d'envoi"},
    {u" — ", u"Sin conexión — ", u" pendientes de envío", u"1 inmersión pendiente de envío", u" inmersiones pendientes de envío"},
};

} // namespace

AppLocalizations::AppLocalizations(Language language, const char *localeName)
    : m_language(language)
    , m_localeName(QString::fromLatin1(localeName))
{
}

bool AppLocalizations::isSupported(const QLocale &locale)
{
    // Only the language part counts: de_AT and de_DE both give "de".
    const QString code = QLocale::languageToCode(locale.language());
    for (const char *supported : supportedLanguages) {
        if (code == QLatin1String(supported))
            return true;
    }
    return false;
}

const AppLocalizations &AppLocalizations::forLanguage(QStringView code)
{
    // Built once, on the first call, and kept until the program ends, so the references handed out
    // stay valid. Each pairs a Language value with its matching code; a sixth language needs an
    // instance and a branch here besides its texts in both tables.
    static const AppLocalizations en(Language::En, "en"), nl(Language::Nl, "nl"), de(Language::De, "de"),
        fr(Language::Fr, "fr"), es(Language::Es, "es");
    // The match is exact and case-sensitive: "DE" or "de-AT" ends up at English.
    if (code == u"de")
        return de;
    if (code == u"es")
        return es;
    if (code == u"fr")
        return fr;
    if (code == u"nl")
        return nl;
    return en;
}

const AppLocalizations &AppLocalizations::lookup(const QLocale &locale)
{
    // The temporary code string may die after this call, because the result refers to a static
    // instance and not to the string.
    return forLanguage(QLocale::languageToCode(locale.language()));
}

QString AppLocalizations::text(Text which) const
{
    // Row by text, column by language: Text::Cancel in German is kTexts[24][2], "Abbrechen". The
    // characters are copied up to the terminating zero into a new QString.
    return QString::fromUtf16(kTexts[int(which)][int(m_language)]);
}

QString AppLocalizations::offlineSendFailedDetail(const QString &detail) const
{
    // In Dutch with the detail "timeout" this gives "Verzenden mislukt — timeout". An empty detail
    // leaves the joining dash at the end.
    return offlineSendFailed() + QString::fromUtf16(kExtras[int(m_language)].sendFailedJoin) + detail;
}

QString AppLocalizations::offlineDisconnectedPending(int count) const
{
    const Extras &e = kExtras[int(m_language)];
    // Count 3 in Dutch gives "Niet verbonden — 3 wachten op verzenden". QString::number writes
    // plain digits without group separators.
    return QString::fromUtf16(e.disconnectedLead) + QString::number(count) + QString::fromUtf16(e.disconnectedTail);
}

QString AppLocalizations::offlinePendingSync(int count) const
{
    const Extras &e = kExtras[int(m_language)];
    // French groups 0 with 1; the other four languages treat only 1 as singular, so 0 in English
    // gives "0 dives waiting to send".
    const bool one = m_language == Language::Fr ? (count == 0 || count == 1) : count == 1;
    if (one)
        return QString::fromUtf16(e.pendingOne);
    // The tail starts with its own space: 3 in Spanish becomes "3 inmersiones pendientes de
    // envío".
    return QString::number(count) + QString::fromUtf16(e.pendingOtherTail);
}
