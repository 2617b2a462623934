/*
 * Holds the fixed texts offered for category, state and country. Each function builds its list on
 * the first call and hands out a reference to that same list from then on, so callers share one
 * copy and cannot change it. Row order is the order in which a caller walking the list meets the
 * texts, so a new row belongs where it should appear.
 */
#include "core/shell/ReferenceLists.h"

namespace ReferenceLists {

// The prompt that a new SiteDetails holds as its category is not among these rows, so picking any
// row gets past the check that refuses the prompt.
const QStringList &categories()
{
    // A static local is initialised once, even when several threads make the first call, and lives
    // until the program ends. Returning a reference to an ordinary local would leave it dangling.
    static const QStringList rows{
        "Business", "Computers", "Education", "Entertainment", "Government", "Miscellaneous",
        "Personal",
    };
    return rows;
}

// United States first, then the Canadian provinces in their customary, not strictly
// alphabetical, order.
const QStringList &states()
{
    // Wyoming closes the first alphabetical group and Alberta opens the second, so sorting the
    // whole list would mix the two. Territories such as Guam stand among the states.
    static const QStringList rows{
        "Alabama", "Alaska", "American Samoa", "Arizona", "Arkansas", "California", "Colorado",
        "Connecticut", "Delaware", "District Of Columbia", "Fed. States Of Micronesia",
        "Florida", "Georgia", "Guam", "Hawaii", "Idaho", "Illinois", "Indiana", "Iowa",
        "Kansas", "Kentucky", "Louisiana", "Maine", "Marshall Islands", "Maryland",
        "Massachusetts", "Michigan", "Minnesota", "Mississippi", "Missouri", "Montana",
        "Nebraska", "Nevada", "New Hampshire", "New Jersey", "New Mexico", "New York",
        "North Carolina", "North Dakota", "Northern Mariana Islands", "Ohio", "Oklahoma",
        "Oregon", "Palau", "Pennsylvania", "Puerto Rico", "Rhode Island", "South Carolina",
        "South Dakota", "Tennessee", "Texas", "Utah", "Vermont", "Virgin Islands", "Virginia",
        "Washington", "West Virginia", "Wisconsin", "Wyoming",
        "Alberta", "British Columbia", "Manitoba", "New Brunswick", "Newfoundland",
        "Nova Scotia", "Northwest Terr & Nunavut", "Ontario", "Prince Edward Island", "Quebec",
        "Saskatchewan", "Yukon",
    };
    return rows;
}

// The list has always stopped at ITALY; later names can only be typed.
const QStringList &countries()
{
    // The first row stands outside the alphabetical order that starts at AFGHANISTAN, so a plain
    // sort would move it to the end. Former and later names stand side by side, such as
    // CZECHOSLOVAKIA and CZECH REPUBLIC, and some territories, such as GUAM, are also rows of
    // states().
    static const QStringList rows{
        "UNITED STATES OF AMERICA", "AFGHANISTAN", "ALBANIA", "ALGERIA", "AMERICAN SAMOA",
        "ANDORRA", "ANGOLA", "ANGUILLA", "ANTARCTICA", "ANTIGUA & BARBUDA", "ARGENTINA",
        "ARMENIA", "ARUBA", "AUSTRALIA", "AUSTRIA", "AZERBAIJAN", "BAHAMAS", "BAHRAIN",
        "BANGLADESH", "BARBADOS", "BELARUS", "BELGIUM", "BELIZE", "BENIN", "BHUTAN", "BOLIVIA",
        "BOSNIA-HERZEGOVINA", "BOTSWANA", "BOUVET ISLAND", "BRAZIL",
        "BRITISH INDIAN OCEAN TERRITORY", "BRITISH VIRGIN ISLANDS", "BRUNEI DARUSSALAM",
        "BULGARIA", "BURKINA FASO", "BURMA", "BURUNDI", "CAMEROON", "CANADA",
        "CANTON AND ENDERBURY IS.", "CAPE VERDE", "CAYMAN ISLANDS", "CENTRAL AFRICAN REP.",
        "CHAD", "CHILE", "CHINA", "CHRISTMAS ISLAND", "COCOS (KEELING) ISLAND", "COLOMBIA",
        "COMOROS", "CONGO", "COOK ISLANDS", "COSTA RICA", "COTE D'IVOIRE", "CROATIA", "CUBA",
        "CYPRUS", "CZECH REPUBLIC", "CZECHOSLOVAKIA", "DEMOCRATIC KAMPUCHEA",
        "DEMOCRATIC YEMEN", "DENMARK", "DJIBOUTI", "DOMINICA", "DOMINICAN REPUBLIC",
        "DRONNING MAUD ISLAND", "EAST TIMOR", "ECUADOR", "EGYPT", "EL SALVADOR",
        "EQUATORIAL GUINEA", "ESTONIA", "ETHIOPIA", "FAEROE ISLANDS",
        "FALKLAND ISLANDS-MALVINAS", "FIJI", "FINLAND", "FRANCE", "FRENCH GUIANA",
        "FRENCH POLYNESIA", "FRENCH SOUTHERN TERR", "GABON", "GAMBIA", "GEORGIA", "GERMANY",
        "GHANA", "GIBRALTAR", "GREECE", "GREENLAND", "GRENADA", "GUADALOUPE", "GUAM",
        "GUATEMALA", "GUINEA", "GUINEA-BISSAU", "GUYANA", "HAITI", "HEARD AND MCDONALD IS.",
        "HONDURAS", "HONG KONG", "HUNGARY", "ICELAND", "INDIA", "INDONESIA", "IRAN", "IRAQ",
        "IRELAND", "ISRAEL", "ITALY",
    };
    return rows;
}

} // namespace ReferenceLists
