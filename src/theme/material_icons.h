#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QIcon>

class QLabel;
class QPainter;
class QRectF;
class QWidget;

// Glyphs of the Material Icons font, by their code points.
namespace MaterialIcon {
constexpr char16_t language = 0xe894;
constexpr char16_t lightMode = 0xe518;
constexpr char16_t darkMode = 0xe51c;
constexpr char16_t check = 0xe5ca;
constexpr char16_t expandLess = 0xe5ce;
constexpr char16_t expandMore = 0xe5cf;
constexpr char16_t search = 0xe8b6;
constexpr char16_t errorOutline = 0xe001;
constexpr char16_t refresh = 0xe5d5;
constexpr char16_t playArrow = 0xe037;
constexpr char16_t pause = 0xe034;
constexpr char16_t fullscreen = 0xe5d0;
constexpr char16_t fullscreenExit = 0xe5d1;
constexpr char16_t close = 0xe5cd;
constexpr char16_t videocam = 0xe04b;
constexpr char16_t image = 0xe3f4;
constexpr char16_t rotateLeft = 0xe419;
constexpr char16_t rotateRight = 0xe41a;
constexpr char16_t showChart = 0xe6e1;
constexpr char16_t storefront = 0xea12;
constexpr char16_t locationCity = 0xe7f1;
constexpr char16_t publicGlobe = 0xe80b;
// The logbook's toolbar and run headers.
constexpr char16_t add = 0xe145;
constexpr char16_t addAPhoto = 0xe439;
constexpr char16_t autoAwesome = 0xe65f;
constexpr char16_t link = 0xe157;
constexpr char16_t slideshow = 0xe41b;
constexpr char16_t print = 0xe8ad;
constexpr char16_t moreVert = 0xe5d4;
constexpr char16_t arrowDownward = 0xe5db;
constexpr char16_t arrowUpward = 0xe5d8;
constexpr char16_t arrowBack = 0xe5c4;
constexpr char16_t chevronRight = 0xe5cc;
constexpr char16_t label = 0xe892;
// Profile table and dive story peek (and add, above).
constexpr char16_t removeCircleOutline = 0xe15d;
// The smart grouping sheets' gap stepper.
constexpr char16_t addCircleOutline = 0xe148;
constexpr char16_t star = 0xe838;
constexpr char16_t starBorder = 0xe83a;
constexpr char16_t mail = 0xe158;
constexpr char16_t qrCode = 0xef6b;
constexpr char16_t verified = 0xef76;
constexpr char16_t badge = 0xea67;
constexpr char16_t contentCopy = 0xe14d;
// The dive editor's photo header.
constexpr char16_t scubaDiving = 0xebce;
constexpr char16_t place = 0xe55f;
// The computer import sheet's sources and buttons.
constexpr char16_t bluetooth = 0xe1a7;
constexpr char16_t usb = 0xe1e0;
constexpr char16_t folderOpen = 0xe2c8;
constexpr char16_t attachFile = 0xe226;
// The chat sheet's input row and the chat tab's rows.
constexpr char16_t send = 0xe163;
constexpr char16_t keyboard = 0xe312;
constexpr char16_t mood = 0xe7f2;
constexpr char16_t chatBubbleOutline = 0xe0cb;
// The group page's news links and comment threads.
constexpr char16_t openInNew = 0xe89e;
constexpr char16_t deleteOutline = 0xe92e;
// The group page's buttons, chips, pills and cover sources.
constexpr char16_t personAdd = 0xe7fe;
constexpr char16_t edit = 0xe3c9;
constexpr char16_t logout = 0xe9ba;
constexpr char16_t lock = 0xe897;
constexpr char16_t event = 0xe878;
constexpr char16_t photoLibrary = 0xe413;
constexpr char16_t photoCamera = 0xe412;
constexpr char16_t hourglassEmpty = 0xe88b;
// Actions of rows, cards and editors.
constexpr char16_t share = 0xe80d;
constexpr char16_t deleteBin = 0xe872; // "delete", a bin
constexpr char16_t fileDownload = 0xe2c4;
constexpr char16_t download = 0xf090;
constexpr char16_t cloudUpload = 0xe2c3;
constexpr char16_t cancel = 0xe5c9;
constexpr char16_t remove = 0xe15b;
constexpr char16_t linkOff = 0xe16f;
constexpr char16_t directions = 0xe52e;
constexpr char16_t addLocation = 0xe567;
constexpr char16_t myLocation = 0xe55c;
constexpr char16_t chevronLeft = 0xe5cb;
constexpr char16_t home = 0xe88a;
constexpr char16_t flag = 0xe153;
constexpr char16_t favorite = 0xe87d;
constexpr char16_t favoriteBorder = 0xe87e;
// People, places and things a row or a fact shows.
constexpr char16_t person = 0xe7fd;
constexpr char16_t group = 0xe7ef;
constexpr char16_t people = 0xe7fb;
constexpr char16_t groups = 0xf233;
constexpr char16_t explore = 0xe87a;
constexpr char16_t storage = 0xe1db;
constexpr char16_t directionsBoat = 0xe532;
constexpr char16_t setMeal = 0xf1ea;
constexpr char16_t book = 0xe865;
constexpr char16_t timeline = 0xe922;
constexpr char16_t photo = 0xe410;
constexpr char16_t brokenImage = 0xe3ad;
constexpr char16_t playCircleFilled = 0xe038;
constexpr char16_t timer = 0xe425;
constexpr char16_t pauseCircle = 0xe1a2;
constexpr char16_t memory = 0xe322;
constexpr char16_t info = 0xe88e;
constexpr char16_t infoOutline = 0xe88f;
constexpr char16_t visibility = 0xe8f4;
constexpr char16_t warning = 0xe002;
// Weather and water.
constexpr char16_t wbSunny = 0xe430;
constexpr char16_t cloud = 0xe2bd;
constexpr char16_t waves = 0xe176;
constexpr char16_t air = 0xefd8;
constexpr char16_t waterDrop = 0xe798;
constexpr char16_t water = 0xf084;
constexpr char16_t thermostat = 0xf076;
constexpr char16_t locationOn = 0xe0c8;
} // namespace MaterialIcon

// Marks drawn in the text's own font, beside the glyphs of the icon font:
// the choices of a list of places found.
namespace TextMark {
constexpr char16_t radioOn = 0x25C9; // ◉
constexpr char16_t radioOff = 0x25CB; // ○
} // namespace TextMark

// The Material Icons font at a pixel size, loaded on first use from the
// system's fonts-material-design-icons-iconfont package.
QFont materialIconFont(int pixelSize);

// One glyph of that font as an icon of pixelSize in colour, drawn sharp on
// screens of up to twice the density. The same on every desktop, whatever
// icon theme it has (or none).
QIcon materialIcon(char16_t glyph, const QColor &colour, int pixelSize);

// One glyph drawn centred in box at pixelSize in colour; the painter keeps
// that font and pen.
void drawMaterialIcon(QPainter &painter, const QRectF &box, char16_t glyph, int pixelSize, const QColor &colour);

// One glyph as a decoration beside a text: a label of pixelSize square in
// colour, centred, with no name of its own for a screen reader.
QLabel *materialIconLabel(char16_t glyph, int pixelSize, const QColor &colour, QWidget *parent);
