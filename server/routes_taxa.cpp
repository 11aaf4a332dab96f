// The species register: GET /taxa?q=&limit= searches it by Dutch, English and
// scientific name, GET /taxa/<id> is one species with its article, GET
// /taxa/collection the diver's life list and GET /taxa/thumbs/<id>.png each
// species' small generated picture. Sightings of dives name species of this
// table.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>

namespace localapi {

namespace {

// Seeds the taxa table from constant lists and answers read-only requests against it.
// registerTaxaRoutes is the way in: it first has migrateTaxa create the table and add rows that
// are not there yet, then hooks up the handlers. From then on the handlers read the database and
// not the lists, and they build their species through taxonObject, so a species has the same JSON
// shape in search results, life lists and comparisons. The id ties the parts together: sightings,
// site life and thumbnail paths refer to it, and it also picks the colour of the picture.
struct Species
{
    // These four must be set in every row, because migrateTaxa turns each into a std::string and a
    // null pointer there is undefined behaviour. The id may stay null: a row with four values
    // leaves it so, and madeId then supplies one. A given id need not follow the name: Mobula
    // alfredi keeps taxon-manta-alfredi, where madeId would give taxon-mobula-alfredi and existing
    // sightings would no longer find it.
    const char *scientificName, *vernacularNl, *vernacularEn, *kingdom;
    const char *id = nullptr; // the ids sightings already use; else made from the name
};

// Species of the demo regions, one list per region: the Red Sea, the
// Caribbean (Bonaire), the Dutch delta, Dutch lakes, the Mediterranean
// (Malta), Iceland and Indonesia. The first ones are the ids sightings used
// from the start, all of the Red Sea.
const Species redSea[] = {
    {"Chelonia mydas", "Soepschildpad", "Green sea turtle", "animalia", "taxon-chelonia-mydas"},
    {"Cheilinus undulatus", "Napoleonvis", "Humphead wrasse", "animalia", "taxon-cheilinus-undulatus"},
    {"Mobula alfredi", "Rifmanta", "Reef manta ray", "animalia", "taxon-manta-alfredi"},
    {"Amphiprion bicinctus", "Rode Zee-anemoonvis", "Red Sea clownfish", "animalia", "taxon-amphiprion-bicinctus"},
    {"Octopus vulgaris", "Gewone octopus", "Common octopus", "animalia", "taxon-octopus-vulgaris"},
    {"Pterois miles", "Duivelsvuurvis", "Devil firefish", "animalia"},
    {"Pterois volitans", "Rode koraalduivel", "Red lionfish", "animalia"},
    {"Synanceia verrucosa", "Steenvis", "Reef stonefish", "animalia"},
    {"Scorpaenopsis oxycephala", "Getufte schorpioenvis", "Tassled scorpionfish", "animalia"},
    {"Pygoplites diacanthus", "Koningsengelvis", "Royal angelfish", "animalia"},
    {"Pomacanthus imperator", "Keizersvis", "Emperor angelfish", "animalia"},
    {"Pomacanthus maculosus", "Gele-vlek-keizersvis", "Yellowbar angelfish", "animalia"},
    {"Chaetodon fasciatus", "Rode Zee-wimpelvis", "Red Sea raccoon butterflyfish", "animalia"},
    {"Chaetodon austriacus", "Zwartstaartkoraalvlinder", "Blacktail butterflyfish", "animalia"},
    {"Chaetodon semilarvatus", "Gouden koraalvlinder", "Bluecheek butterflyfish", "animalia"},
    {"Heniochus intermedius", "Rode Zee-wimpelvis", "Red Sea bannerfish", "animalia"},
    {"Zebrasoma xanthurum", "Geelstaartdoktersvis", "Yellowtail tang", "animalia"},
    {"Zebrasoma desjardinii", "Indische zeilvindoktersvis", "Red Sea sailfin tang", "animalia"},
    {"Naso lituratus", "Eenhoornvis", "Orangespine unicornfish", "animalia"},
    {"Acanthurus sohal", "Sohal-doktersvis", "Sohal surgeonfish", "animalia"},
    {"Pseudanthias squamipinnis", "Lyrastaartbaars", "Sea goldie", "animalia"},
    {"Cephalopholis miniata", "Koraalbaars", "Coral hind", "animalia"},
    {"Plectropomus pessuliferus", "Rozenbaars", "Roving coral grouper", "animalia"},
    {"Variola louti", "Maanstaartbaars", "Yellow-edged lyretail", "animalia"},
    {"Epinephelus fuscoguttatus", "Bruingevlekte tandbaars", "Brown-marbled grouper", "animalia"},
    {"Balistoides viridescens", "Titantrekkervis", "Titan triggerfish", "animalia"},
    {"Pseudobalistes fuscus", "Blauwstreeptrekkervis", "Yellow-spotted triggerfish", "animalia"},
    {"Rhinecanthus assasi", "Picassotrekkervis", "Picasso triggerfish", "animalia"},
    {"Arothron diadematus", "Gemaskerde kogelvis", "Masked puffer", "animalia"},
    {"Arothron hispidus", "Witgevlekte kogelvis", "White-spotted puffer", "animalia"},
    {"Diodon hystrix", "Egelvis", "Spot-fin porcupinefish", "animalia"},
    {"Ostracion cubicus", "Gele koffervis", "Yellow boxfish", "animalia"},
    {"Gymnothorax javanicus", "Reuzenmurene", "Giant moray", "animalia"},
    {"Gymnothorax griseus", "Geometrische murene", "Geometric moray", "animalia"},
    {"Taeniura lymma", "Blauwgevlekte pijlstaartrog", "Bluespotted ribbontail ray", "animalia"},
    {"Taeniurops meyeni", "Zwartgevlekte pijlstaartrog", "Round ribbontail ray", "animalia"},
    {"Aetobatus ocellatus", "Gevlekte adelaarsrog", "Ocellated eagle ray", "animalia"},
    {"Carcharhinus longimanus", "Oceanische witpunthaai", "Oceanic whitetip shark", "animalia"},
    {"Carcharhinus amblyrhynchos", "Grijze rifhaai", "Grey reef shark", "animalia"},
    {"Triaenodon obesus", "Witpuntrifhaai", "Whitetip reef shark", "animalia"},
    {"Sphyrna lewini", "Geschulpte hamerhaai", "Scalloped hammerhead", "animalia"},
    {"Alopias pelagicus", "Pelagische voshaai", "Pelagic thresher", "animalia"},
    {"Rhincodon typus", "Walvishaai", "Whale shark", "animalia"},
    {"Eretmochelys imbricata", "Karetschildpad", "Hawksbill turtle", "animalia"},
    {"Tursiops aduncus", "Indische tuimelaar", "Indo-Pacific bottlenose dolphin", "animalia"},
    {"Stenella longirostris", "Spinnerdolfijn", "Spinner dolphin", "animalia"},
    {"Dugong dugon", "Doejong", "Dugong", "animalia"},
    {"Sphyraena barracuda", "Grote barracuda", "Great barracuda", "animalia"},
    {"Sphyraena flavicauda", "Geelstaartbarracuda", "Yellowtail barracuda", "animalia"},
    {"Caranx ignobilis", "Reuzenhorsmakreel", "Giant trevally", "animalia"},
    {"Caranx melampygus", "Blauwvinhorsmakreel", "Bluefin trevally", "animalia"},
    {"Lutjanus bohar", "Rode snapper", "Two-spot red snapper", "animalia"},
    {"Lutjanus ehrenbergii", "Zwartvlek-snapper", "Blackspot snapper", "animalia"},
    {"Bolbometopon muricatum", "Bultkoppapegaaivis", "Green humphead parrotfish", "animalia"},
    {"Scarus ferrugineus", "Roestkleurige papegaaivis", "Rusty parrotfish", "animalia"},
    {"Chlorurus gibbus", "Rode Zee-bultkoppapegaaivis", "Heavybeak parrotfish", "animalia"},
    {"Labroides dimidiatus", "Poetsvis", "Bluestreak cleaner wrasse", "animalia"},
    {"Thalassoma rueppellii", "Klunzingers lipvis", "Klunzinger's wrasse", "animalia"},
    {"Gomphosus caeruleus", "Vogelbeklipvis", "Bird wrasse", "animalia"},
    {"Dascyllus aruanus", "Driebandjuffer", "Humbug damselfish", "animalia"},
    {"Dascyllus trimaculatus", "Domino-juffer", "Domino damsel", "animalia"},
    {"Chromis viridis", "Groene juffer", "Blue-green chromis", "animalia"},
    {"Abudefduf vaigiensis", "Sergeant-majoor", "Indo-Pacific sergeant", "animalia"},
    {"Parupeneus forsskali", "Rode Zee-geitenvis", "Red Sea goatfish", "animalia"},
    {"Mulloidichthys vanicolensis", "Geelvingeitenvis", "Yellowfin goatfish", "animalia"},
    {"Myripristis murdjan", "Soldatenvis", "Pinecone soldierfish", "animalia"},
    {"Sargocentron spiniferum", "Doornige eekhoornvis", "Sabre squirrelfish", "animalia"},
    {"Platax orbicularis", "Vleermuisvis", "Orbicular batfish", "animalia"},
    {"Fistularia commersonii", "Fluitbek", "Bluespotted cornetfish", "animalia"},
    {"Aulostomus chinensis", "Chinese trompetvis", "Chinese trumpetfish", "animalia"},
    {"Tridacna maxima", "Lange reuzenschelp", "Maxima clam", "animalia"},
    {"Tridacna squamosa", "Geschubde reuzenschelp", "Fluted giant clam", "animalia"},
    {"Hexabranchus sanguineus", "Spaanse danseres", "Spanish dancer", "animalia"},
    {"Chromodoris quadricolor", "Pyjamaslak", "Pyjama nudibranch", "animalia"},
    {"Sepia pharaonis", "Farao-inktvis", "Pharaoh cuttlefish", "animalia"},
    {"Stenopus hispidus", "Gestreepte poetsgarnaal", "Banded coral shrimp", "animalia"},
    {"Acropora cytherea", "Tafelkoraal", "Table coral", "animalia"},
    {"Millepora dichotoma", "Vuurkoraal", "Net fire coral", "animalia"},
    {"Dendronephthya hemprichi", "Boomkoraal", "Soft tree coral", "animalia"},
    {"Heteractis magnifica", "Prachtanemoon", "Magnificent sea anemone", "animalia"},
    {"Halophila stipulacea", "Rode Zee-zeegras", "Halophila seagrass", "plantae"},
    {"Halodule uninervis", "Smal zeegras", "Narrowleaf seagrass", "plantae"},
    {"Caulerpa racemosa", "Zeedruif", "Sea grapes", "plantae"},
    {"Halimeda opuntia", "Cactuswier", "Watercress alga", "plantae"},
    {"Sargassum natans", "Drijvend sargassum", "Common gulfweed", "plantae"},
    {"Dictyota dichotoma", "Gaffelwier", "Forked ribbon weed", "plantae"},
    {"Padina pavonica", "Pauwenstaartwier", "Peacock's tail", "plantae"},
    {"Thalassia hemprichii", "Indisch schildpadgras", "Hemprich's turtle grass", "plantae"},
    {"Cymodocea rotundata", "Rondpuntig zeegras", "Round-tipped seagrass", "plantae"},
    {"Syringodium isoetifolium", "Naaldzeegras", "Noodle seagrass", "plantae"},
    {"Turbinaria ornata", "Kroonwier", "Crowned seaweed", "plantae"},
    {"Hydroclathrus clathratus", "Netwier", "Sea net", "plantae"},
};

// Rows here give no id, so the scientific name decides it: Tarpon atlanticus is stored as
// taxon-tarpon-atlanticus. Changing the spelling of a scientific name therefore makes a new id.
// The next migration adds a second row under that id, and the old row stays with the sightings
// that point to it.
const Species caribbean[] = {
    {"Holacanthus ciliaris", "Koninginne-engelvis", "Queen angelfish", "animalia"},
    {"Pomacanthus paru", "Franse keizersvis", "French angelfish", "animalia"},
    {"Pomacanthus arcuatus", "Grijze keizersvis", "Grey angelfish", "animalia"},
    {"Holacanthus tricolor", "Rotsschoonheid", "Rock beauty", "animalia"},
    {"Chaetodon capistratus", "Vieroogkoraalvlinder", "Foureye butterflyfish", "animalia"},
    {"Chaetodon striatus", "Gestreepte koraalvlinder", "Banded butterflyfish", "animalia"},
    {"Scarus vetula", "Koninginnepapegaaivis", "Queen parrotfish", "animalia"},
    {"Sparisoma viride", "Stoplichtpapegaaivis", "Stoplight parrotfish", "animalia"},
    {"Scarus guacamaia", "Regenboogpapegaaivis", "Rainbow parrotfish", "animalia"},
    {"Acanthurus coeruleus", "Blauwe doktersvis", "Blue tang", "animalia"},
    {"Acanthurus chirurgus", "Chirurgijnvis", "Doctorfish", "animalia"},
    {"Haemulon flavolineatum", "Franse knorvis", "French grunt", "animalia"},
    {"Haemulon sciurus", "Blauwgestreepte knorvis", "Bluestriped grunt", "animalia"},
    {"Ocyurus chrysurus", "Geelstaartsnapper", "Yellowtail snapper", "animalia"},
    {"Lutjanus apodus", "Schoolmeestersnapper", "Schoolmaster", "animalia"},
    {"Epinephelus striatus", "Nassau-tandbaars", "Nassau grouper", "animalia"},
    {"Mycteroperca tigris", "Tijgertandbaars", "Tiger grouper", "animalia"},
    {"Cephalopholis cruentata", "Graasbaars", "Graysby", "animalia"},
    {"Gymnothorax moringa", "Gevlekte murene", "Spotted moray", "animalia"},
    {"Gymnothorax funebris", "Groene murene", "Green moray", "animalia"},
    {"Hypanus americanus", "Zuidelijke pijlstaartrog", "Southern stingray", "animalia"},
    {"Aetobatus narinari", "Gevlekte adelaarsrog", "Spotted eagle ray", "animalia"},
    {"Ginglymostoma cirratum", "Verpleegsterhaai", "Nurse shark", "animalia"},
    {"Caretta caretta", "Onechte karetschildpad", "Loggerhead turtle", "animalia"},
    {"Hippocampus reidi", "Langsnuitzeepaardje", "Longsnout seahorse", "animalia"},
    {"Lactophrys triqueter", "Gladde koffervis", "Smooth trunkfish", "animalia"},
    {"Cantherhines macrocerus", "Witgevlekte vijlvis", "Whitespotted filefish", "animalia"},
    {"Aluterus scriptus", "Gekrabbelde vijlvis", "Scrawled filefish", "animalia"},
    {"Diodon holocanthus", "Ballonegelvis", "Long-spine porcupinefish", "animalia"},
    {"Sphoeroides spengleri", "Banddwergkogelvis", "Bandtail puffer", "animalia"},
    {"Gramma loreto", "Koningsgramma", "Royal gramma", "animalia"},
    {"Thalassoma bifasciatum", "Blauwkoplipvis", "Bluehead wrasse", "animalia"},
    {"Bodianus rufus", "Spaanse varkensvis", "Spanish hogfish", "animalia"},
    {"Lachnolaimus maximus", "Varkensvis", "Hogfish", "animalia"},
    {"Equetus punctatus", "Gevlekte drumvis", "Spotted drum", "animalia"},
    {"Pseudupeneus maculatus", "Gevlekte geitenvis", "Spotted goatfish", "animalia"},
    {"Tarpon atlanticus", "Tarpoen", "Tarpon", "animalia"},
    {"Caranx ruber", "Streephorsmakreel", "Bar jack", "animalia"},
    {"Sepioteuthis sepioidea", "Rifinktvis", "Caribbean reef squid", "animalia"},
    {"Panulirus argus", "Caribische langoest", "Caribbean spiny lobster", "animalia"},
    {"Stenorhynchus seticornis", "Pijlkrab", "Yellowline arrow crab", "animalia"},
    {"Spirobranchus giganteus", "Kerstboomwormpje", "Christmas tree worm", "animalia"},
    {"Sabellastarte magnifica", "Prachtkokerworm", "Magnificent feather duster", "animalia"},
    {"Elysia crispata", "Sla-zeeslak", "Lettuce sea slug", "animalia"},
    {"Cyphoma gibbosum", "Flamingotong", "Flamingo tongue", "animalia"},
    {"Acropora palmata", "Elandsgeweikoraal", "Elkhorn coral", "animalia"},
    {"Acropora cervicornis", "Hertengeweikoraal", "Staghorn coral", "animalia"},
    {"Orbicella annularis", "Sterkoraal", "Lobed star coral", "animalia"},
    {"Diploria labyrinthiformis", "Hersenkoraal", "Grooved brain coral", "animalia"},
    {"Gorgonia ventalina", "Zeewaaier", "Common sea fan", "animalia"},
    {"Xestospongia muta", "Reuzenvatspons", "Giant barrel sponge", "animalia"},
    {"Aplysina fistularis", "Gele buisspons", "Yellow tube sponge", "animalia"},
    {"Thalassia testudinum", "Schildpadgras", "Turtle grass", "plantae"},
    {"Syringodium filiforme", "Lamantijngras", "Manatee grass", "plantae"},
    {"Halimeda incrassata", "Geldwier", "Three-finger leaf alga", "plantae"},
    {"Dictyota menstrualis", "Lintwier", "Y-branched alga", "plantae"},
};

// The kingdom is either animalia or plantae in all these lists. Seaweeds such as Fucus vesiculosus
// go under plantae too, which is why fullTaxon words that case as "a plant or alga".
const Species northSea[] = {
    {"Sepia officinalis", "Zeekat", "Common cuttlefish", "animalia"},
    {"Loligo vulgaris", "Pijlinktvis", "European squid", "animalia"},
    {"Homarus gammarus", "Europese kreeft", "European lobster", "animalia"},
    {"Cancer pagurus", "Noordzeekrab", "Edible crab", "animalia"},
    {"Carcinus maenas", "Gewone strandkrab", "Green shore crab", "animalia"},
    {"Pagurus bernhardus", "Gewone heremietkreeft", "Common hermit crab", "animalia"},
    {"Necora puber", "Fluwelen zwemkrab", "Velvet swimming crab", "animalia"},
    {"Hemigrapsus sanguineus", "Blaasjeskrab", "Asian shore crab", "animalia"},
    {"Palaemon serratus", "Gewone steurgarnaal", "Common prawn", "animalia"},
    {"Crangon crangon", "Gewone garnaal", "Brown shrimp", "animalia"},
    {"Asterias rubens", "Gewone zeester", "Common starfish", "animalia"},
    {"Crossaster papposus", "Zonnester", "Common sunstar", "animalia"},
    {"Ophiothrix fragilis", "Brokkelster", "Common brittlestar", "animalia"},
    {"Psammechinus miliaris", "Gewone zeeappel", "Green sea urchin", "animalia"},
    {"Metridium senile", "Zeeanjelier", "Plumose anemone", "animalia"},
    {"Sagartia troglodytes", "Slibanemoon", "Mud sagartia", "animalia"},
    {"Diadumene lineata", "Golfbrekeranemoon", "Orange-striped anemone", "animalia"},
    {"Urticina felina", "Zeedahlia", "Dahlia anemone", "animalia"},
    {"Aurelia aurita", "Oorkwal", "Moon jellyfish", "animalia"},
    {"Cyanea capillata", "Gele haarkwal", "Lion's mane jellyfish", "animalia"},
    {"Mnemiopsis leidyi", "Amerikaanse ribkwal", "Warty comb jelly", "animalia"},
    {"Alcyonium digitatum", "Dodemansduim", "Dead man's fingers", "animalia"},
    {"Halichondria panicea", "Broodspons", "Breadcrumb sponge", "animalia"},
    {"Mytilus edulis", "Gewone mossel", "Blue mussel", "animalia"},
    {"Magallana gigas", "Japanse oester", "Pacific oyster", "animalia"},
    {"Ostrea edulis", "Platte oester", "European flat oyster", "animalia"},
    {"Crepidula fornicata", "Muiltje", "Slipper limpet", "animalia"},
    {"Buccinum undatum", "Wulk", "Common whelk", "animalia"},
    {"Facelina bostoniensis", "Ringsprietvlokslak", "Boston facelina", "animalia"},
    {"Polycera quadrilineata", "Vierstreepsterslak", "Four-striped polycera", "animalia"},
    {"Doris pseudoargus", "Gevlekte zeekat-slak", "Sea lemon", "animalia"},
    {"Aeolidia papillosa", "Grote vlokslak", "Grey sea slug", "animalia"},
    {"Flabellina lineata", "Gestreepte waaierslak", "Lined flabellina", "animalia"},
    {"Pholis gunnellus", "Botervis", "Rock gunnel", "animalia"},
    {"Zoarces viviparus", "Puitaal", "Eelpout", "animalia"},
    {"Gobius niger", "Zwarte grondel", "Black goby", "animalia"},
    {"Pomatoschistus minutus", "Dikkopje", "Sand goby", "animalia"},
    {"Syngnathus acus", "Grote zeenaald", "Greater pipefish", "animalia"},
    {"Syngnathus rostellatus", "Kleine zeenaald", "Nilsson's pipefish", "animalia"},
    {"Hippocampus hippocampus", "Kortsnuitzeepaardje", "Short-snouted seahorse", "animalia"},
    {"Myoxocephalus scorpius", "Zeedonderpad", "Shorthorn sculpin", "animalia"},
    {"Taurulus bubalis", "Groene zeedonderpad", "Long-spined sea scorpion", "animalia"},
    {"Liparis liparis", "Slakdolf", "Striped seasnail", "animalia"},
    {"Cyclopterus lumpus", "Snotolf", "Lumpsucker", "animalia"},
    {"Labrus bergylta", "Gevlekte lipvis", "Ballan wrasse", "animalia"},
    {"Symphodus melops", "Zwartooglipvis", "Corkwing wrasse", "animalia"},
    {"Ctenolabrus rupestris", "Kliplipvis", "Goldsinny wrasse", "animalia"},
    {"Trisopterus luscus", "Steenbolk", "Pouting", "animalia"},
    {"Gadus morhua", "Kabeljauw", "Atlantic cod", "animalia"},
    {"Pollachius pollachius", "Witte koolvis", "Pollack", "animalia"},
    {"Dicentrarchus labrax", "Zeebaars", "European seabass", "animalia"},
    {"Pleuronectes platessa", "Schol", "European plaice", "animalia"},
    {"Platichthys flesus", "Bot", "European flounder", "animalia"},
    {"Solea solea", "Tong", "Common sole", "animalia"},
    {"Scophthalmus maximus", "Tarbot", "Turbot", "animalia"},
    {"Raja clavata", "Stekelrog", "Thornback ray", "animalia"},
    {"Scyliorhinus canicula", "Hondshaai", "Small-spotted catshark", "animalia"},
    {"Phoca vitulina", "Gewone zeehond", "Harbour seal", "animalia"},
    {"Phocoena phocoena", "Bruinvis", "Harbour porpoise", "animalia"},
    {"Zostera marina", "Groot zeegras", "Common eelgrass", "plantae"},
    {"Zostera noltei", "Klein zeegras", "Dwarf eelgrass", "plantae"},
    {"Ulva lactuca", "Zeesla", "Sea lettuce", "plantae"},
    {"Fucus vesiculosus", "Blaaswier", "Bladder wrack", "plantae"},
    {"Fucus serratus", "Gezaagde zee-eik", "Toothed wrack", "plantae"},
    {"Saccharina latissima", "Suikerwier", "Sugar kelp", "plantae"},
    {"Sargassum muticum", "Japans bessenwier", "Japanese wireweed", "plantae"},
    {"Codium fragile", "Viltwier", "Dead man's fingers seaweed", "plantae"},
};

// A correction to a vernacular name in a list reaches new databases only. Where the id already has
// a row, migrateTaxa leaves the stored names as they are, so a changed name needs its own UPDATE.
const Species lakes[] = {
    {"Perca fluviatilis", "Baars", "European perch", "animalia"},
    {"Sander lucioperca", "Snoekbaars", "Zander", "animalia"},
    {"Esox lucius", "Snoek", "Northern pike", "animalia"},
    {"Rutilus rutilus", "Blankvoorn", "Common roach", "animalia"},
    {"Scardinius erythrophthalmus", "Ruisvoorn", "Common rudd", "animalia"},
    {"Tinca tinca", "Zeelt", "Tench", "animalia"},
    {"Abramis brama", "Brasem", "Common bream", "animalia"},
    {"Anguilla anguilla", "Europese aal", "European eel", "animalia"},
    {"Cyprinus carpio", "Karper", "Common carp", "animalia"},
    {"Dreissena polymorpha", "Driehoeksmossel", "Zebra mussel", "animalia"},
    {"Astacus astacus", "Europese rivierkreeft", "Noble crayfish", "animalia"},
    {"Faxonius limosus", "Gevlekte Amerikaanse rivierkreeft", "Spinycheek crayfish", "animalia"},
    {"Spongilla lacustris", "Zoetwaterspons", "Freshwater sponge", "animalia"},
    {"Chara globularis", "Breekbaar kransblad", "Fragile stonewort", "plantae"},
    {"Elodea nuttallii", "Smalle waterpest", "Nuttall's waterweed", "plantae"},
    {"Myriophyllum spicatum", "Aarvederkruid", "Eurasian watermilfoil", "plantae"},
    {"Potamogeton perfoliatus", "Doorgroeid fonteinkruid", "Clasping-leaf pondweed", "plantae"},
};

// Names keep their accents here, as in Dalmatiërslak, and are stored that way. The search folds
// both the stored name and the question before it compares them, so the lists need no plain
// spelling beside the accented one.
const Species mediterranean[] = {
    {"Epinephelus marginatus", "Zwarte tandbaars", "Dusky grouper", "animalia"},
    {"Serranus scriba", "Schriftbaars", "Painted comber", "animalia"},
    {"Serranus cabrilla", "Zaagbaars", "Comber", "animalia"},
    {"Anthias anthias", "Zwaluwstaartbaars", "Swallowtail seaperch", "animalia"},
    {"Chromis chromis", "Monniksvis", "Damselfish", "animalia"},
    {"Coris julis", "Lipvis", "Mediterranean rainbow wrasse", "animalia"},
    {"Thalassoma pavo", "Pauwlipvis", "Ornate wrasse", "animalia"},
    {"Sparisoma cretense", "Middellandse-Zeepapegaaivis", "Parrotfish", "animalia"},
    {"Diplodus vulgaris", "Tweebandbrasem", "Common two-banded seabream", "animalia"},
    {"Diplodus sargus", "Witte zeebrasem", "White seabream", "animalia"},
    {"Oblada melanura", "Zadelbrasem", "Saddled seabream", "animalia"},
    {"Sarpa salpa", "Goudstreepbrasem", "Salema", "animalia"},
    {"Muraena helena", "Middellandse-Zeemurene", "Mediterranean moray", "animalia"},
    {"Conger conger", "Kongeraal", "European conger", "animalia"},
    {"Scorpaena scrofa", "Grote rode schorpioenvis", "Red scorpionfish", "animalia"},
    {"Scorpaena porcus", "Kleine schorpioenvis", "Black scorpionfish", "animalia"},
    {"Dactylopterus volitans", "Vliegende poon", "Flying gurnard", "animalia"},
    {"Seriola dumerili", "Grote amberjack", "Greater amberjack", "animalia"},
    {"Sphyraena viridensis", "Geelmondbarracuda", "Yellowmouth barracuda", "animalia"},
    {"Dasyatis pastinaca", "Gewone pijlstaartrog", "Common stingray", "animalia"},
    {"Torpedo marmorata", "Gemarmerde sidderrog", "Marbled electric ray", "animalia"},
    {"Hermodice carunculata", "Vuurworm", "Bearded fireworm", "animalia"},
    {"Paracentrotus lividus", "Purperen zee-egel", "Purple sea urchin", "animalia"},
    {"Echinaster sepositus", "Rode zeester", "Red starfish", "animalia"},
    {"Hacelia attenuata", "Oranje zeester", "Orange starfish", "animalia"},
    {"Pinna nobilis", "Grote steekmossel", "Noble pen shell", "animalia"},
    {"Peltodoris atromaculata", "Dalmatiërslak", "Dalmatian nudibranch", "animalia"},
    {"Felimare picta", "Gevlekte prachtslak", "Painted doris", "animalia"},
    {"Cratena peregrina", "Pelgrimsslak", "Pilgrim hervia", "animalia"},
    {"Parazoanthus axinellae", "Gele korstanemoon", "Yellow cluster anemone", "animalia"},
    {"Paramuricea clavata", "Rode gorgoon", "Violescent sea-whip", "animalia"},
    {"Cladocora caespitosa", "Kussenkoraal", "Cushion coral", "animalia"},
    {"Posidonia oceanica", "Neptunusgras", "Neptune grass", "plantae"},
    {"Cymodocea nodosa", "Klein Neptunusgras", "Little Neptune grass", "plantae"},
    {"Acetabularia acetabulum", "Parasolwier", "Mermaid's wineglass", "plantae"},
    {"Caulerpa cylindracea", "Invasief druivenwier", "Grape caulerpa", "plantae"},
};

// A species carries one region, that of the list that names it. Salmo trutta stands only here, so
// its row says iceland, although the fish also suits the lakes list.
const Species iceland[] = {
    {"Salvelinus alpinus", "Beekridder", "Arctic char", "animalia"},
    {"Salmo trutta", "Forel", "Brown trout", "animalia"},
    {"Gasterosteus aculeatus", "Driedoornige stekelbaars", "Three-spined stickleback", "animalia"},
    {"Cladophora aegagropila", "Algenbal", "Marimo", "plantae"},
};

// Repeating a species of an earlier list has no effect. Rhincodon typus is already in redSea, so a
// second row for it here would be ignored on insert, and its region would stay red-sea.
const Species indoPacific[] = {
    {"Mobula birostris", "Reuzenmanta", "Giant oceanic manta ray", "animalia"},
    {"Hemiscyllium freycineti", "Raja Ampat-epaulettehaai", "Raja Ampat epaulette shark", "animalia"},
    {"Eucrossorhinus dasypogon", "Franjewobbegong", "Tasselled wobbegong", "animalia"},
    {"Stegostoma tigrinum", "Zebrahaai", "Zebra shark", "animalia"},
    {"Carcharhinus melanopterus", "Zwartpuntrifhaai", "Blacktip reef shark", "animalia"},
    {"Hippocampus bargibanti", "Pygmeezeepaardje", "Pygmy seahorse", "animalia"},
    {"Rhinopias frondosa", "Weedy schorpioenvis", "Weedy scorpionfish", "animalia"},
    {"Antennarius commerson", "Reuzenhengelvis", "Giant frogfish", "animalia"},
    {"Synchiropus splendidus", "Mandarijnvis", "Mandarinfish", "animalia"},
    {"Odonus niger", "Roodtandtrekkervis", "Red-toothed triggerfish", "animalia"},
    {"Amphiprion ocellaris", "Valse clownvis", "Ocellaris clownfish", "animalia"},
    {"Amphiprion percula", "Oranje clownvis", "Orange clownfish", "animalia"},
    {"Premnas biaculeatus", "Kastanjeclownvis", "Maroon clownfish", "animalia"},
    {"Pterapogon kauderni", "Banggai-kardinaalbaars", "Banggai cardinalfish", "animalia"},
    {"Lactoria cornuta", "Hoornkoffervis", "Longhorn cowfish", "animalia"},
    {"Chelmon rostratus", "Tangvis", "Copperband butterflyfish", "animalia"},
    {"Platax pinnatus", "Spitsvin-vleermuisvis", "Pinnate batfish", "animalia"},
    {"Mola mola", "Maanvis", "Ocean sunfish", "animalia"},
    {"Metasepia pfefferi", "Flamboyante zeekat", "Flamboyant cuttlefish", "animalia"},
    {"Thaumoctopus mimicus", "Mimic-octopus", "Mimic octopus", "animalia"},
    {"Hapalochlaena lunulata", "Grote blauwgeringde octopus", "Greater blue-ringed octopus", "animalia"},
    {"Odontodactylus scyllarus", "Bidsprinkhaankreeft", "Peacock mantis shrimp", "animalia"},
    {"Hymenocera picta", "Harlekijngarnaal", "Harlequin shrimp", "animalia"},
    {"Periclimenes imperator", "Keizergarnaal", "Emperor shrimp", "animalia"},
    {"Nembrotha kubaryana", "Kubaryslak", "Variable neon slug", "animalia"},
    {"Phyllidia varicosa", "Gevarieerde phyllidia", "Varicose wart slug", "animalia"},
    {"Linckia laevigata", "Blauwe zeester", "Blue sea star", "animalia"},
    {"Acanthaster planci", "Doornenkroon", "Crown-of-thorns starfish", "animalia"},
    {"Tubastraea faulkneri", "Oranje zonnekoraal", "Orange cup coral", "animalia"},
    {"Enhalus acoroides", "Lintzeegras", "Tape seagrass", "plantae"},
    {"Rhizophora mucronata", "Mangrove", "Loop-root mangrove", "plantae"},
};

// Pairs a list with the text stored in the region column. The span only points at the list and
// owns nothing, which works because the lists are constants that live as long as the program.
struct Region
{
    const char *name;
    std::span<const Species> species;
};

// The order counts when two lists name the same species: the first list to reach the table sets
// the region. The name is stored in the rows, and the migration fills only empty regions, so
// renaming a region here leaves existing rows with the old text.
const Region regions[] = {{"red-sea", redSea}, {"caribbean", caribbean}, {"north-sea", northSea}, {"lakes", lakes},
    {"mediterranean", mediterranean}, {"iceland", iceland}, {"indo-pacific", indoPacific}};

// "taxon-" and the scientific name in lower case with dashes.
std::string madeId(const std::string &scientific)
{
    // The result must stay the same from run to run, since it is the key under which a species is
    // found again. Pterois miles gives taxon-pterois-miles each time, so a repeated migration
    // meets its own earlier row.
    std::string id = "taxon-";
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    for (char c : scientific)
        id += c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

// A steady colour per species: teal shades for animals, greens for plants.
std::uint32_t thumbColour(const std::string &id, bool plant)
{
    // This is the 32-bit FNV-1a hash: start from the offset basis, then for each byte XOR it in
    // and multiply by the prime. The multiplication wraps modulo 2^32, which unsigned arithmetic
    // defines, so the same id gives the same colour on every platform.
    std::uint32_t hash = 2166136261u;
    // Going through unsigned char keeps a byte above 127 from being sign-extended, which would
    // flip the upper bits of the hash where char is signed.
    for (char c : id)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // The remainder runs from 0 to 0x6F, so the shade lies between 0x30 and 0x9F, neither near
    // black nor near white.
    const std::uint32_t shade = 0x30 + hash % 0x70;
    // The parts are packed as red, green and blue from high to low, and none spills into its
    // neighbour. For a plant, green is 0x80 plus half the shade, from 0x98 to 0xCF. For an animal,
    // green is the shade itself and blue lies 0x20 above it, at most 0xBF. A shade of 0x50 gives
    // 0x10, 0x50, 0x70 for an animal and 0x20, 0xA8, 0x40 for a plant.
    return plant ? (0x20u << 16) | ((0x80u + shade / 2) << 8) | 0x40u : (0x10u << 16) | (shade << 8) | (shade + 0x20u);
}

// Can be run again on a database that is already filled: the table is created only if absent, the
// column added only if missing, known ids are skipped and a region is written only where there is
// none. New entries in the lists thus arrive with the next run, while entries removed from the
// lists stay in the table.
void migrateTaxa(Server::Impl &server)
{
    // The region column is left out here on purpose of the check below: a new table gets it
    // through the same ALTER TABLE as an old one, so both end up with the same columns in the same
    // order.
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS taxa (
  id TEXT PRIMARY KEY,
  scientific_name TEXT NOT NULL,
  vernacular_nl TEXT,
  vernacular_en TEXT,
  kingdom TEXT NOT NULL
);
)SQL");
    // The region a species lives in; earlier databases kept none.
    bool hasRegion = false;
    for (const DbRow &column : server.db.query("PRAGMA table_info(taxa)"))
        hasRegion = hasRegion || column.text(1) == "region";
    if (!hasRegion)
        server.db.execScript("ALTER TABLE taxa ADD COLUMN region TEXT;");
    // The lock is taken before the transaction starts and is released after it ends, since locals
    // are destroyed in reverse order. Other users of this mutex therefore do not get in between
    // while the transaction is open.
    std::lock_guard lock(server.db.mutex());
    // Without a transaction SQLite would commit each statement separately, twice for every
    // species. Here the lists go in as one unit.
    Db::Transaction transaction(server.db);
    for (const Region &region : regions) {
        for (const Species &s : region.species) {
            // An id written in the list wins over a made one, so the sightings that already use it
            // keep pointing at this species.
            const std::string id = s.id ? std::string(s.id) : madeId(s.scientificName);
            // The ignored conflict is the one on the primary key: if the id exists, the whole
            // insert is skipped and the stored names and kingdom stay untouched.
            server.db.run("INSERT OR IGNORE INTO taxa(id, scientific_name, vernacular_nl, vernacular_en, kingdom, "
                          "region) VALUES (?, ?, ?, ?, ?, ?)",
                {id, std::string(s.scientificName), std::string(s.vernacularNl), std::string(s.vernacularEn),
                    std::string(s.kingdom), std::string(region.name)});
            // Serves rows that date from before the region column, which the insert above skips.
            // For a row just inserted it changes nothing, as its region is already set, and the IS
            // NULL test also keeps a later list from overwriting the region of an earlier one.
            server.db.run("UPDATE taxa SET region = ? WHERE id = ? AND region IS NULL", {std::string(region.name), id});
        }
    }
    // Reached only after both loops have finished, so a statement that throws halfway skips the
    // commit.
    transaction.commit();
}

// A species with a short article for its card: GET /taxa/<id> answers it.
json::object fullTaxon(json::object taxon)
{
    // Expects an object from taxonObject, where the scientific name and the kingdom are strings.
    // The vernacular names may be JSON null.
    const std::string scientific(taxon["scientific_name"].as_string());
    const json::value &en = taxon["vernacular_en"];
    // The text is copied out before new keys are added below. The reference en points into the
    // object, and adding members can move its values, so en must not be used after this line.
    const std::string common = en.is_string() ? std::string(en.as_string()) : scientific;
    // Anything that is not animalia counts as a plant here, whereas the picture route tests for
    // plantae. The two agree as long as the lists use just those two kingdoms; a third one would
    // need both tests changed.
    const bool plant = taxon["kingdom"].as_string() != "animalia";
    taxon["about_title"] = common;
    // Ulva lactuca becomes "Sea lettuce (Ulva lactuca) is a plant or alga of the sites in this
    // register." followed by the fixed closing sentence. Without an English name the scientific
    // name stands in both places.
    taxon["about_extract"] = common + " (" + scientific + ") is " + (plant ? "a plant or alga" : "an animal")
        + " of the sites in this register. Divers log it where it lives, and its sightings shape the season of "
          "those sites.";
    // Both keys are sent as null rather than left out, so that a client finds the same set of keys
    // for each species.
    taxon["about_url"] = nullptr;
    taxon["worms_aphia_id"] = nullptr;
    return taxon;
}

// The species a user logged on the user's own dives: taxon id → (dive ids, site ids).
struct Logged
{
    // Sets rather than counters, because one dive can have several sightings of the same species.
    // Two sightings on one dive leave one entry, so the size is the number of dives and not of
    // sightings.
    std::set<std::string> dives;
    std::set<std::string> sites;
};

// The result is keyed by taxon id and thus sorted by it, an order the comparison lists inherit. It
// holds the ids as the sightings have them, also any that the taxa table does not know; callers
// filter those out.
std::map<std::string, Logged> loggedSpecies(Server::Impl &server, const std::string &user)
{
    std::map<std::string, Logged> out;
    // The second join condition limits the result to dives the user owns. A sighting the user
    // added to somebody else's dive does not count towards the life list.
    for (const DbRow &row : server.db.query("SELECT s.taxon_id, s.dive_id, d.site_id FROM dive_sightings s JOIN dives "
                                            "d ON d.id = s.dive_id AND d.owner_id = s.user_id WHERE s.user_id = ?",
             {user})) {
        // The subscript creates an empty entry the first time a species turns up and returns the
        // existing one after that.
        Logged &logged = out[row.text(0)];
        logged.dives.insert(row.text(1));
        // A dive without a site still counts as a dive for the species, but adds no site. Such a
        // species shows up in the overall list and in none of the site lists.
        if (!row.isNull(2))
            logged.sites.insert(row.text(2));
    }
    return out;
}

// A site of the life list: its name, country code and region, from the
// user's sites or the catalogue.
std::optional<DbRow> collectionSite(Server::Impl &server, const std::string &siteId)
{
    // The single bound value serves all three selects through ?1. An id present in more than one
    // table still yields one row because of the LIMIT. Nothing is returned when none of the tables
    // has it.
    return server.db.one("SELECT name, country_code, region FROM sites WHERE id = ?1 UNION ALL SELECT name, "
                         "country_code, region FROM catalog_sites WHERE id = ?1 UNION ALL SELECT name, country_code, "
                         "region FROM catalog_coast_sites WHERE id = ?1 LIMIT 1",
        {siteId});
}

// Keeps the order of the ids, so callers sort before they call. An id without a row in taxa is
// skipped, and the array can be shorter than the input. It runs one query per id.
json::array taxaArray(Server::Impl &server, const std::vector<std::string> &ids)
{
    json::array out;
    for (const std::string &id : ids) {
        if (std::optional<json::object> taxon = taxonObject(server, id))
            out.emplace_back(std::move(*taxon));
    }
    return out;
}

// A link is stored once, with whoever sent the invitation as the inviter, so both directions are
// tested and the order of the arguments does not matter. An invitation that has not been accepted
// does not count.
bool linkedBuddies(Server::Impl &server, const std::string &a, const std::string &b)
{
    return server.db
        .one("SELECT 1 FROM buddy_links WHERE status = 'accepted' AND ((inviter_id = ?1 AND invitee_id = ?2) OR "
             "(inviter_id = ?2 AND invitee_id = ?1))",
            {a, b})
        .has_value();
}

} // namespace

// Gives no value for an unknown id, which callers turn into a 404 or leave out of a list. It
// stands outside the unnamed namespace so that other sources can use it too.
std::optional<json::object> taxonObject(Server::Impl &server, const std::string &id)
{
    const auto row = server.db.one(
        "SELECT id, scientific_name, vernacular_nl, vernacular_en, kingdom FROM taxa WHERE id = ?", {id});
    if (!row)
        return std::nullopt;
    json::object o;
    o["id"] = row->text(0);
    o["scientific_name"] = row->text(1);
    // The vernacular columns may be NULL in the table. They are then sent as JSON null and not as
    // an empty string, which fullTaxon relies on when it picks a title.
    o["vernacular_nl"] = row->isNull(2) ? json::value(nullptr) : json::value(row->text(2));
    o["vernacular_en"] = row->isNull(3) ? json::value(nullptr) : json::value(row->text(3));
    o["kingdom"] = row->text(4);
    // The path leads to the thumbs route below, which strips .png again to get the id back. Ids
    // from the lists consist of lower-case letters and dashes, so they need no escaping here.
    o["thumbnail_url"] = "/taxa/thumbs/" + row->text(0) + ".png";
    return o;
}

void registerTaxaRoutes(Server::Impl &s)
{
    // Has to come before the routes, as their queries name the taxa table and would fail on a
    // database that lacks it.
    migrateTaxa(s);

    // Matches a part of any of the three names, without regard to case or
    // accents; names that start with the text come first.
    s.route("GET", "/taxa", [](Server::Impl &server, Ctx &ctx) {
        // When this yields no user the handler just returns and writes no answer of its own. The
        // same pattern opens the other routes that need a signed-in user.
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // Folded in the same way as the names further down; comparing a folded name with raw text
        // would miss matches that differ only in case or accents.
        const std::string query = folded(trimmed(ctx.query("q")));
        // The length is taken after trimming, so a single letter with spaces around it is refused
        // too. The minimum also guarantees that the text is not empty, and an empty text would
        // match at the start of every name.
        if (query.size() < 2) {
            ctx.error(422, "q needs at least two characters");
            return;
        }
        size_t limit = 12;
        // The clamp is done on the double, before the conversion, since converting a negative or
        // far too large double to size_t is undefined. Asking for -3 gives 1, 500 gives 50 and 7.9
        // gives 7.
        if (const std::optional<double> asked = queryNumber(ctx, "limit"))
            limit = size_t(std::clamp(*asked, 1.0, 50.0));
        struct Found
        {
            std::string id;
            // Lower is better: 0 if one of the names starts with the text, 1 if it only occurs
            // further on. Rows without a match are not kept.
            int rank;
            std::string sortName;
        };
        std::vector<Found> found;
        // Held until the answer is built, so that the ids collected in the loop still have their
        // rows when taxonObject reads them again.
        std::lock_guard lock(server.db.mutex());
        // Reads the whole table and matches in code, because SQLite's own LIKE ignores case for
        // ASCII letters only and knows nothing of accents.
        for (const DbRow &row :
            server.db.query("SELECT id, scientific_name, vernacular_nl, vernacular_en FROM taxa", {})) {
            // Stands for no match yet; it only has to be larger than the two real ranks, since the
            // loop lowers it with std::min.
            int rank = 3;
            // The best of the three names counts, whichever comes first. With q=octopus, Octopus
            // vulgaris matches its scientific name at 0 and gets rank 0; the Dutch "gewone
            // octopus" then matches at 7, and min(0, 1) leaves it at 0.
            for (size_t i = 1; i <= 3; ++i) {
                // A missing name becomes an empty string, which cannot contain the text of two or
                // more bytes and so never matches.
                const std::string name = folded(row.optText(i).value_or(std::string()));
                const size_t at = name.find(query);
                if (at == 0)
                    rank = std::min(rank, 0);
                else if (at != std::string::npos)
                    rank = std::min(rank, 1);
            }
            if (rank < 3)
                found.push_back({row.text(0), rank, folded(row.optText(2).value_or(row.text(1)))});
        }
        // Dutch names are not unique: Aetobatus ocellatus and Aetobatus narinari are both Gevlekte
        // adelaarsrog. The stable sort leaves such equals in the order the query gave them.
        std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
            return a.rank != b.rank ? a.rank < b.rank : a.sortName < b.sortName;
        });
        json::array items;
        // The limit is applied after sorting; stopping the search loop early would keep the first
        // rows of the table instead of the best matches. The optional is dereferenced unchecked
        // because the id was read from the same table under the lock.
        for (size_t i = 0; i < found.size() && i < limit; ++i)
            items.emplace_back(*taxonObject(server, found[i].id));
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    // The diver's life list: every species logged on the diver's own dives
    // with the number of those dives, per site what was logged there and
    // what the site's life ranking still offers, per region the species,
    // sites and dives; with "compare_user_id" of a linked buddy also what
    // the two share and what only one of them logged (403 for anyone else).
    s.route("GET", "/taxa/collection", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // Left empty, it means that no comparison is asked for, and the answer then has no
        // "compare" key at all.
        const std::string compareId = ctx.query("compare_user_id");
        std::lock_guard lock(server.db.mutex());
        // Comes before any of the other diver's sightings are read, so a request for somebody who
        // is not a linked buddy ends here with nothing of that list in the answer.
        if (!compareId.empty() && !linkedBuddies(server, *user, compareId)) {
            ctx.error(403, "Only a linked buddy's life list can be compared");
            return;
        }
        const std::map<std::string, Logged> mine = loggedSpecies(server, *user);
        // One species with its sort keys worked out beforehand: the number of different dives, and
        // the folded name to break ties.
        struct Ranked
        {
            std::string id;
            std::int64_t dives;
            std::string name;
        };
        std::vector<Ranked> ranked;
        for (const auto &[id, logged] : mine) {
            const auto name
                = server.db.one("SELECT COALESCE(vernacular_nl, scientific_name) FROM taxa WHERE id = ?", {id});
            // A sighting whose species is not in the register drops out here. As the overall list
            // and the site and region lists of seen species are built from ranked, it stays out of
            // them all, and the unchecked dereference of taxonObject below relies on that.
            if (name)
                ranked.push_back({id, std::int64_t(logged.dives.size()), folded(name->text(0))});
        }
        // Most dives first, then by name: a species seen on 5 dives precedes one seen on 2, and
        // among species with 2 dives the folded name decides.
        std::sort(ranked.begin(), ranked.end(),
            [](const Ranked &a, const Ranked &b) { return a.dives != b.dives ? a.dives > b.dives : a.name < b.name; });
        json::array seen;
        for (const Ranked &entry : ranked) {
            json::object taxon = *taxonObject(server, entry.id);
            taxon["dive_count"] = entry.dives;
            seen.emplace_back(std::move(taxon));
        }

        // Every site of the diver's dives, newest visit first.
        json::array bySite;
        // Within this handler the local Region and the map regions hide the constants of the same
        // names at the top. Here a region is a running total over the sites visited, not a list of
        // known species.
        struct Region
        {
            // A set, so that a species seen at two sites of the region appears once in its list.
            std::set<std::string> taxa;
            std::int64_t sites = 0;
            std::int64_t dives = 0;
        };
        // Keyed by country code and region name together, so regions of the same name in two
        // countries stay apart. The map also sets the order of the answer, by country code and
        // then region.
        std::map<std::pair<std::string, std::string>, Region> regions;
        // Groups the dives into one row per site, with the number of dives at index 1. Dives
        // without sightings count as well, dives without a site do not. The site id as last sort
        // key gives sites with the same latest start a fixed order.
        for (const DbRow &visit :
            server.db.query("SELECT site_id, COUNT(*), MAX(started_ms) FROM dives WHERE owner_id "
                            "= ? AND site_id IS NOT NULL GROUP BY site_id ORDER BY MAX(started_ms) "
                            "DESC, site_id",
                {*user})) {
            const std::string siteId = visit.text(0);
            const std::optional<DbRow> site = collectionSite(server, siteId);
            // A site that none of the three tables knows is left out, and its dives are then
            // missing from the region totals too. Species logged there still appear in the overall
            // list.
            if (!site)
                continue;
            std::vector<std::string> here;
            // Walking ranked instead of the set keeps the overall order: species the diver has
            // logged most come first at each site too. The lookup with at cannot fail, as every
            // entry of ranked was made from a key of mine.
            for (const Ranked &entry : ranked) {
                if (mine.at(entry.id).sites.count(siteId))
                    here.push_back(entry.id);
            }
            std::vector<std::string> missing;
            // The site's life ranking in its own order, less what was logged there. If the ranking
            // is A, B, C and the diver logged B and D, missing becomes A, C; D is in seen even
            // though the ranking lacks it.
            for (const DbRow &row : server.db.query("SELECT l.taxon_id FROM site_life l JOIN taxa t ON t.id = "
                                                    "l.taxon_id WHERE l.site_id = ? ORDER BY l.rank, l.taxon_id",
                     {siteId})) {
                if (std::find(here.begin(), here.end(), row.text(0)) == here.end())
                    missing.push_back(row.text(0));
            }
            json::object o;
            o["site_id"] = siteId;
            o["site_name"] = site->text(0);
            o["country_code"] = site->isNull(1) ? json::value(nullptr) : json::value(site->text(1));
            o["region"] = site->isNull(2) ? json::value(nullptr) : json::value(site->text(2));
            o["seen"] = taxaArray(server, here);
            o["missing"] = taxaArray(server, missing);
            bySite.emplace_back(std::move(o));
            // An absent country code or region becomes an empty string, since the key needs plain
            // text. Sites lacking both end up together in one group.
            Region &region = regions[{site->optText(1).value_or(""), site->optText(2).value_or("")}];
            region.taxa.insert(here.begin(), here.end());
            ++region.sites;
            // A dive has one site and a site falls in one group here, so adding the counts per
            // site counts no dive twice.
            region.dives += visit.integer(1);
        }
        json::array byRegion;
        for (const auto &[key, region] : regions) {
            json::object o;
            // Turns the empty strings of the key back into null, so a region entry reads the same
            // as the entries of its sites.
            o["country_code"] = key.first.empty() ? json::value(nullptr) : json::value(key.first);
            o["region"] = key.second.empty() ? json::value(nullptr) : json::value(key.second);
            // The set is sorted by taxon id, so species per region come in that order and not by
            // number of dives as in the site lists.
            o["seen"] = taxaArray(server, std::vector<std::string>(region.taxa.begin(), region.taxa.end()));
            o["site_count"] = region.sites;
            o["dive_count"] = region.dives;
            byRegion.emplace_back(std::move(o));
        }

        json::object answer{
            {"seen", std::move(seen)}, {"by_site", std::move(bySite)}, {"by_region", std::move(byRegion)}};
        if (!compareId.empty()) {
            // Uses the same rule as for the diver's own list: only sightings on dives the buddy
            // owns. A dive the two made together counts for the one it belongs to.
            const std::map<std::string, Logged> theirs = loggedSpecies(server, compareId);
            // With A and B on the diver's side and B and C on the buddy's, all is B, C, overlap is
            // B, onlyMine is A and onlyBuddy is C. The first of these is the buddy's full list,
            // not that of both divers.
            std::vector<std::string> all, overlap, onlyMine, onlyBuddy;
            for (const auto &[id, logged] : theirs) {
                all.push_back(id);
                (mine.count(id) ? overlap : onlyBuddy).push_back(id);
            }
            for (const auto &[id, logged] : mine) {
                if (!theirs.count(id))
                    onlyMine.push_back(id);
            }
            // NULLIF turns a blank display name into NULL, so that COALESCE moves on to the first
            // and last name. With only one of those filled in, the joined text has a stray space
            // that the TRIM removes. If both are blank too, the result is NULL.
            const auto name = server.db.one(
                "SELECT COALESCE(NULLIF(TRIM(display_name), ''), NULLIF(TRIM(COALESCE(first_name, '') || ' ' || "
                "COALESCE(last_name, '')), '')) FROM users WHERE id = ?",
                {compareId});
            json::object compare;
            compare["user_id"] = compareId;
            // Null covers both cases: no row for that user, and a row without any usable name.
            compare["display_name"] = name && !name->isNull(0) ? json::value(name->text(0)) : json::value(nullptr);
            // These lists come straight from the sightings and can hold ids that the register
            // lacks; taxaArray drops them, just as the check on ranked does for the main list.
            compare["seen"] = taxaArray(server, all);
            compare["overlap"] = taxaArray(server, overlap);
            compare["only_mine"] = taxaArray(server, onlyMine);
            compare["only_buddy"] = taxaArray(server, onlyBuddy);
            answer["compare"] = std::move(compare);
        }
        ctx.json(200, answer);
    });

    // The path /taxa/collection fits this pattern as well, with "collection" as the id; its own
    // route is registered before this one.
    s.route("GET", "/taxa/:id", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // The id is used exactly as given, without folding, so another letter case or the bare
        // scientific name finds nothing and gets the 404.
        std::optional<json::object> taxon = taxonObject(server, ctx.params.at("id"));
        if (!taxon) {
            ctx.error(404, "Species not found");
            return;
        }
        ctx.json(200, fullTaxon(std::move(*taxon)));
    });

    // The pictures are public, as the catalogue's are.
    s.route("GET", "/taxa/thumbs/:file", [](Server::Impl &server, Ctx &ctx) {
        std::string file = ctx.params["file"];
        // The length is tested first because size() - 4 is unsigned: for a name of three
        // characters it would wrap to a huge position, and compare would throw. Five is the
        // shortest name with something in front of .png. The test is case-sensitive, so .PNG gets
        // a 404.
        if (file.size() < 5 || file.compare(file.size() - 4, 4, ".png") != 0) {
            ctx.error(404, "not_found");
            return;
        }
        // What remains is the species id: taxon-pterois-miles.png becomes taxon-pterois-miles.
        file.resize(file.size() - 4);
        // Needed for two things: the kingdom picks the range of colours, and an id that is not in
        // the table gets a 404 instead of a picture.
        const auto row = server.db.one("SELECT kingdom FROM taxa WHERE id = ?", {file});
        if (!row) {
            ctx.error(404, "not_found");
            return;
        }
        ctx.contentType = "image/png";
        // Lets browsers and shared caches keep the picture for 86400 seconds, one day. After a
        // change to the colours, old pictures can linger that long.
        ctx.headers.emplace_back("Cache-Control", "public, max-age=86400");
        // The picture is made anew for each request and not stored. Its colour depends on nothing
        // but the id and the kingdom, so repeated requests agree.
        ctx.body = avatarPng(48, thumbColour(file, row->text(0) == "plantae"));
    });
}

} // namespace localapi
