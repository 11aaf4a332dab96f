#!/usr/bin/env python3
"""Writes src/data/world_country_rows.inc: the country table's five names per row.

Run by hand when the table changes, not by the build (the output is checked in,
so the app has no run-time dependency on iso-codes):

    scripts/gen_world_countries.py > src/data/world_country_rows.inc

The names start from Debian's iso-codes (the country list and its nl, de, fr and
es translations). Where those give an official or inverted form ("Korea,
Republic of") the common name below replaces it, and the rows the app shows
with a particular spelling come last and win.
"""
import gettext
import json
import sys

ORDER = (
    "AF AX AL DZ AS VI AD AO AI AQ AG AR AM AW AU AZ BS BH BD BB BE BZ BJ BM BT BO BQ BA BW BV BR IO VG BN BG "
    "BF BI KH CA CF CL CN CX CC CO KM CG CD CK CR CU CW CY DK DJ DM DO DE EC EG SV GQ ER EE SZ ET FO FK FJ PH FI "
    "FR GF PF TF GA GM GE GH GI GD GR GL GP GU GT GG GN GW GY HT HM HN HU HK IE IS IN ID IQ IR IL IT CI JM JP YE "
    "JE JO KY CV CM KZ KE KG KI KW HR LA LS LV LB LR LY LI LT LU MO MG MW MV MY ML MT IM MA MH MQ MR MU YT MX FM "
    "MD MC MN ME MS MZ MM NA NR NL NP NI NC NZ NE NG NU KP MK MP NO NF UG UA UZ OM TL AT PK PW PS PA PG PY PE PN "
    "PL PT PR QA RE RO RU RW BL KN LC PM VC SB WS SM ST SA SN RS SC SL SG SH MF SX SI SK SD SO ES SJ LK SR SY TJ "
    "TW TZ TH TG TK TO TT TD CZ TN TR TM TC TV UY VU VA VE AE US GB VN WF EH BY ZM ZW ZA GS KR SS SE CH"
).split()

LANGS = ["nl", "en", "de", "fr", "es"]

# Common names where iso-codes gives an official or inverted form.
COMMON = {
    "VG": {"nl": "Britse Maagdeneilanden", "en": "British Virgin Islands", "es": "Islas Vírgenes Británicas"},
    "BN": {"en": "Brunei", "de": "Brunei", "fr": "Brunei", "es": "Brunéi"},
    "BV": {"de": "Bouvetinsel", "fr": "Île Bouvet"},
    "CX": {"fr": "Île Christmas"},
    "KM": {"es": "Comoras"},
    "CK": {"fr": "Îles Cook"},
    "FO": {"de": "Färöer", "fr": "Îles Féroé"},
    "GQ": {"fr": "Guinée équatoriale"},
    "IR": {"es": "Irán"},
    "KY": {"fr": "Îles Caïmans"},
    "KP": {"es": "Corea del Norte"},
    "KR": {"es": "Corea del Sur"},
    "MV": {"es": "Maldivas"},
    "BM": {"es": "Bermudas"},
    "NF": {"nl": "Norfolkeiland", "fr": "Île Norfolk"},
    "PN": {"en": "Pitcairn Islands", "de": "Pitcairninseln", "es": "Islas Pitcairn"},
    "RU": {"en": "Russia", "de": "Russland", "fr": "Russie", "es": "Rusia"},
    "SB": {"fr": "Îles Salomon"},
    "SR": {"es": "Surinam"},
    "SY": {"fr": "Syrie", "es": "Siria"},
    "TC": {"fr": "Îles Turques-et-Caïques"},
    "TN": {"es": "Túnez"},
    "TR": {"en": "Turkey", "fr": "Turquie", "es": "Turquía"},
    "GS": {"es": "Islas Georgias del Sur y Sandwich del Sur"},
    "SH": {"es": "Santa Elena, Ascensión y Tristán de Acuña"},
    "IO": {"es": "Territorio Británico del Océano Índico"},
    "SJ": {"fr": "Svalbard et Jan Mayen"},
    "SA": {"es": "Arabia Saudita"},
}

# The rows whose spelling the app shows as it stands here: these win.
SHOWN = {
    "AX": ("Åland", "Åland", "Åland", "Åland", "Åland"),
    "VI": ("Amerikaanse Maagdeneilanden", "U.S. Virgin Islands", "Amerikanische Jungferninseln",
           "Îles Vierges des États-Unis", "Islas Vírgenes de EE. UU."),
    "BS": ("Bahama’s", "Bahamas", "Bahamas", "Bahamas", "Bahamas"),
    "BQ": ("Bonaire, Sint Eustatius en Saba", "Bonaire, Sint Eustatius and Saba", "Bonaire, Sint Eustatius und Saba",
           "Bonaire, Saint-Eustache et Saba", "Bonaire, San Eustaquio y Saba"),
    "CC": ("Cocoseilanden", "Cocos Islands", "Kokosinseln", "Îles Cocos", "Islas Cocos"),
    "CG": ("Congo-Brazzaville", "Congo-Brazzaville", "Kongo-Brazzaville", "Congo-Brazzaville", "Congo-Brazzaville"),
    "CD": ("Congo-Kinshasa", "Congo-Kinshasa", "Kongo-Kinshasa", "Congo-Kinshasa", "Congo-Kinshasa"),
    "CW": ("Curaçao", "Curaçao", "Curaçao", "Curaçao", "Curazao"),
    "SV": ("El Salvador", "El Salvador", "El Salvador", "Salvador", "El Salvador"),
    "SZ": ("Eswatini", "Eswatini", "Eswatini", "Eswatini", "Esuatini"),
    "FK": ("Falklandeilanden", "Falkland Islands", "Falklandinseln", "Îles Malouines", "Islas Malvinas"),
    "TF": ("Franse Zuidelijke Gebieden", "French Southern Territories", "Französische Süd- und Antarktisgebiete",
           "Terres australes françaises", "Tierras Australes Francesas"),
    "HM": ("Heard en McDonaldeilanden", "Heard and McDonald Islands", "Heard und McDonaldinseln",
           "Îles Heard-et-MacDonald", "Islas Heard y McDonald"),
    "CI": ("Ivoorkust", "Ivory Coast", "Elfenbeinküste", "Côte d'Ivoire", "Costa de Marfil"),
    "CV": ("Kaapverdië", "Cape Verde", "Kap Verde", "Cap-Vert", "Cabo Verde"),
    "MO": ("Macau", "Macau", "Macau", "Macao", "Macao"),
    "IM": ("Man", "Isle of Man", "Insel Man", "Île de Man", "Isla de Man"),
    "FM": ("Micronesië", "Micronesia", "Mikronesien", "Micronésie", "Micronesia"),
    "NL": ("Nederland", "Netherlands", "Niederlande", "Pays-Bas", "Países Bajos"),
    "MK": ("Noord-Macedonië", "North Macedonia", "Nordmazedonien", "Macédoine du Nord", "Macedonia del Norte"),
    "TL": ("Oost-Timor", "East Timor", "Osttimor", "Timor oriental", "Timor Oriental"),
    "PS": ("Palestina", "Palestine", "Palästina", "Palestine", "Palestina"),
    "RE": ("Réunion", "Réunion", "Réunion", "La Réunion", "Reunión"),
    "MF": ("Sint-Maarten (FR)", "Saint Martin (FR)", "Saint-Martin (FR)", "Saint-Martin (FR)", "San Martín (FR)"),
    "SX": ("Sint Maarten", "Sint Maarten", "Sint Maarten", "Saint-Martin (NL)", "Sint Maarten"),
    "CZ": ("Tsjechië", "Czechia", "Tschechien", "Tchéquie", "Chequia"),
    "VA": ("Vaticaanstad", "Vatican City", "Vatikanstadt", "Vatican", "Ciudad del Vaticano"),
    "US": ("Verenigde Staten", "United States", "Vereinigte Staaten", "États-Unis", "Estados Unidos"),
    "GB": ("Verenigd Koninkrijk", "United Kingdom", "Vereinigtes Königreich", "Royaume-Uni", "Reino Unido"),
    "VN": ("Vietnam", "Vietnam", "Vietnam", "Viêt Nam", "Vietnam"),
    "BY": ("Wit-Rusland", "Belarus", "Belarus", "Biélorussie", "Bielorrusia"),
}


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def country_names():
    """The five names of every country of the table, by code: {code: {lang: name}}."""
    countries = json.load(open("/usr/share/iso-codes/json/iso_3166-1.json", encoding="utf-8"))["3166-1"]
    by_code = {c["alpha_2"]: c for c in countries}
    translations = {lang: gettext.translation("iso_3166-1", "/usr/share/locale", [lang]) for lang in LANGS if lang != "en"}
    table = {}
    for code in ORDER:
        entry = by_code[code]
        english = entry.get("common_name", entry["name"])
        names = {"en": english}
        for lang, t in translations.items():
            names[lang] = t.gettext(english)
        names.update(COMMON.get(code, {}))
        if code in SHOWN:
            names = dict(zip(LANGS, SHOWN[code]))
        table[code] = names
    return table


def main():
    out = ["// Generated by scripts/gen_world_countries.py; edit the script, not this file.",
           "// code, Dutch, English, German, French, Spanish"]
    for code, names in country_names().items():
        out.append("{" + ", ".join([c_string(code)] + [c_string(names[lang]) for lang in LANGS]) + "},")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
