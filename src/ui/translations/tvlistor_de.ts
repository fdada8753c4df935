<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>TAboutBox</name>
    <message>
        <source>About</source>
        <translation>Über Tvlistor</translation>
    </message>
    <message>
        <source>User guide:</source>
        <translation>Benutzerhandbuch:</translation>
    </message>
    <message>
        <source>Settings file:</source>
        <translation>Einstellungsdatei:</translation>
    </message>
    <message>
        <source>XMLTV guides from a DVBViewer Media Server</source>
        <translation>XMLTV-Programmführer von einem DVBViewer Media Server</translation>
    </message>
    <message>
        <source>Built with:</source>
        <translation>Erstellt mit:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TChannelFilterField</name>
    <message>
        <source>Filter channels by name (%1)</source>
        <translation>Sender nach Namen filtern (%1)</translation>
    </message>
</context>
<context>
    <name>TGuideModel</name>
    <message>
        <source>ddd d MMM</source>
        <translation>ddd d. MMM</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Category</source>
        <translation>Kategorie</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
</context>
<context>
    <name>TMainActions</name>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>Opens an existing file in work folder</source>
        <translation>Öffnet eine vorhandene Datei im Arbeitsordner</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Saves the file in work folder with a new name</source>
        <translation>Speichert die Datei im Arbeitsordner unter einem neuen Namen</translation>
    </message>
    <message>
        <source>Save &amp;Playlist As...</source>
        <translation>&amp;Wiedergabeliste speichern unter...</translation>
    </message>
    <message>
        <source>Saves the checked channels as an M3U playlist for IPTV players</source>
        <translation>Speichert die ausgewählten Sender als M3U-Wiedergabeliste für IPTV-Player</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Saves the file in work folder with current name</source>
        <translation>Speichert die Datei im Arbeitsordner unter dem aktuellen Namen</translation>
    </message>
    <message>
        <source>Test &amp;Grab...</source>
        <translation>&amp;Testabruf...</translation>
    </message>
    <message>
        <source>Grab checked to an XMLTV File</source>
        <translation>Ausgewählte Sender in eine XMLTV-Datei abrufen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Exit|Quits the application</source>
        <translation>Beenden|Beendet das Programm</translation>
    </message>
    <message>
        <source>Channel &amp;Info</source>
        <translation>Sender&amp;info</translation>
    </message>
    <message>
        <source>View detailed channel information</source>
        <translation>Ausführliche Senderinformationen anzeigen</translation>
    </message>
    <message>
        <source>DVBViewer &amp;Media Server EPG</source>
        <translation>EPG des DVBViewer &amp;Media Servers</translation>
    </message>
    <message>
        <source>View Selected DVBViewer Media Server XML EPG</source>
        <translation>XML-EPG des DVBViewer Media Servers zum markierten Sender anzeigen</translation>
    </message>
    <message>
        <source>&amp;XMLTV EPG</source>
        <translation>&amp;XMLTV-EPG</translation>
    </message>
    <message>
        <source>View Selected (DVB/MHW/Extern) as XMLTV</source>
        <translation>EPG des markierten Senders (DVB/MHW/Extern) als XMLTV anzeigen</translation>
    </message>
    <message>
        <source>G&amp;uide</source>
        <translation>&amp;Programmführer</translation>
    </message>
    <message>
        <source>View Selected (DVB/MHW/Extern) as a table of programmes</source>
        <translation>EPG des markierten Senders (DVB/MHW/Extern) als Tabelle der Sendungen anzeigen</translation>
    </message>
    <message>
        <source>Grab/Preview &amp;DVB EPG</source>
        <translation>&amp;DVB-EPG abrufen/anzeigen</translation>
    </message>
    <message>
        <source>View DVBViewer Media Server DVB EPG</source>
        <translation>DVB-EPG des DVBViewer Media Servers anzeigen</translation>
    </message>
    <message>
        <source>Grab/Preview M&amp;HW EPG</source>
        <translation>M&amp;HW-EPG abrufen/anzeigen</translation>
    </message>
    <message>
        <source>View DVBViewer Media Server MHW EPG</source>
        <translation>MHW-EPG des DVBViewer Media Servers anzeigen</translation>
    </message>
    <message>
        <source>Grab/Preview Ex&amp;tern EPG</source>
        <translation>Ex&amp;tern-EPG abrufen/anzeigen</translation>
    </message>
    <message>
        <source>View DVBViewer Media Server Extern EPG</source>
        <translation>Extern-EPG des DVBViewer Media Servers anzeigen</translation>
    </message>
    <message>
        <source>View EPG from &amp;now and forward</source>
        <translation>EPG ab &amp;jetzt anzeigen</translation>
    </message>
    <message>
        <source>View &amp;all EPG</source>
        <translation>&amp;Alle EPG-Daten anzeigen</translation>
    </message>
    <message>
        <source>&amp;By Root and Category...</source>
        <translation>Nach Wurzel und &amp;Kategorie...</translation>
    </message>
    <message>
        <source>&amp;Uncheck All</source>
        <translation>Alle a&amp;bwählen</translation>
    </message>
    <message>
        <source>Unchecks all channels</source>
        <translation>Wählt alle Sender ab</translation>
    </message>
    <message>
        <source>&amp;Check All</source>
        <translation>Alle &amp;auswählen</translation>
    </message>
    <message>
        <source>&amp;Invert Checking</source>
        <translation>Auswahl &amp;umkehren</translation>
    </message>
    <message>
        <source>&amp;Expand TreeView</source>
        <translation>Baum &amp;aufklappen</translation>
    </message>
    <message>
        <source>&amp;Collapse TreeView</source>
        <translation>Baum &amp;zuklappen</translation>
    </message>
    <message>
        <source>&amp;Tune DVBViewer</source>
        <translation>DVBViewer &amp;umschalten</translation>
    </message>
    <message>
        <source>EPG &amp;Status</source>
        <translation>EPG-&amp;Status</translation>
    </message>
    <message>
        <source>&amp;Settings...</source>
        <translation>&amp;Einstellungen...</translation>
    </message>
    <message>
        <source>&amp;Help...</source>
        <translation>&amp;Hilfe...</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Neu laden</translation>
    </message>
    <message>
        <source>Load the selected channel&apos;s view again</source>
        <translation>Ansicht des markierten Senders neu laden</translation>
    </message>
    <message>
        <source>DMS EPG</source>
        <translation>DMS-EPG</translation>
    </message>
    <message>
        <source>Grab DVB</source>
        <translation>DVB abrufen</translation>
    </message>
    <message>
        <source>Grab MHW</source>
        <translation>MHW abrufen</translation>
    </message>
    <message>
        <source>Grab Extern</source>
        <translation>Extern abrufen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Check/Uncheck</source>
        <translation>Aus&amp;wahl</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
</context>
<context>
    <name>TPreviewArea</name>
    <message>
        <source>Channel Info</source>
        <translation>Senderinfo</translation>
    </message>
    <message>
        <source>DVBViewer Media Server EPG</source>
        <translation>EPG des DVBViewer Media Servers</translation>
    </message>
    <message>
        <source>XMLTV EPG</source>
        <translation>XMLTV-EPG</translation>
    </message>
    <message>
        <source>Guide</source>
        <translation>Programmführer</translation>
    </message>
    <message>
        <source>from now on</source>
        <translation>ab jetzt</translation>
    </message>
    <message>
        <source>all EPG</source>
        <translation>alle EPG-Daten</translation>
    </message>
    <message>
        <source>EPG Status</source>
        <translation>EPG-Status</translation>
    </message>
    <message>
        <source>stopped — F5 or select again to load</source>
        <translation>angehalten — F5 oder erneut markieren zum Laden</translation>
    </message>
    <message>
        <source>; below, earlier: %1</source>
        <translation>; darunter, zuvor: %1</translation>
    </message>
    <message>
        <source>No channel selected</source>
        <translation>Kein Sender markiert</translation>
    </message>
    <message>
        <source>Root &quot;%1&quot;: no preview</source>
        <translation>Wurzel „%1“: keine Vorschau</translation>
    </message>
    <message>
        <source>Category &quot;%1&quot;: no preview</source>
        <translation>Kategorie „%1“: keine Vorschau</translation>
    </message>
    <message>
        <source>%1: not shown yet</source>
        <translation>%1: noch nicht angezeigt</translation>
    </message>
    <message>
        <source>; below: %1</source>
        <translation>; darunter: %1</translation>
    </message>
</context>
<context>
    <name>TTextView</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
</context>
<context>
    <name>TWindowStartup</name>
    <message>
        <source>Could not reach the media server at %1: %2. Correct the settings below, then press Test Connection.</source>
        <translation>Der Media Server unter %1 ist nicht erreichbar: %2. Bitte die Einstellungen unten korrigieren und dann „Verbindung testen“ drücken.</translation>
    </message>
</context>
<context>
    <name>TfrmCheckCategories</name>
    <message>
        <source> Tick Categories to check or uncheck (Ctrl+R)</source>
        <translation> Sender nach Kategorien auswählen (Strg+R)</translation>
    </message>
    <message>
        <source>Select &amp;Root:</source>
        <translation>&amp;Wurzel:</translation>
    </message>
    <message>
        <source>&amp;Check</source>
        <translation>&amp;Auswählen</translation>
    </message>
    <message>
        <source>Check channels in ticked category/categories</source>
        <translation>Sender der angekreuzten Kategorien auswählen</translation>
    </message>
    <message>
        <source>&amp;Uncheck</source>
        <translation>A&amp;bwählen</translation>
    </message>
    <message>
        <source>Uncheck channels in ticked category/categories</source>
        <translation>Sender der angekreuzten Kategorien abwählen</translation>
    </message>
    <message>
        <source>Cl&amp;ose</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Options &gt; Settings</source>
        <translation>Optionen &gt; Einstellungen</translation>
    </message>
    <message>
        <source>DVBViewer Media Server XMLTV EPG grabber</source>
        <translation>DVBViewer Media Server XMLTV-EPG-Grabber</translation>
    </message>
    <message>
        <source>DVBViewer Media Service XMLTV EPG grabber - %1</source>
        <translation>DVBViewer Media Service XMLTV-EPG-Grabber - %1</translation>
    </message>
    <message>
        <source>Grab file (*.grab)</source>
        <translation>Grab-Datei (*.grab)</translation>
    </message>
    <message>
        <source>File %1 exists! Overwrite?</source>
        <translation>Die Datei %1 existiert! Überschreiben?</translation>
    </message>
    <message>
        <source>Checked: %1</source>
        <translation>Ausgewählt: %1</translation>
    </message>
    <message>
        <source>Shift+Up/Down: Toggle checkboxes</source>
        <translation>Umschalt+Auf/Ab: Häkchen umschalten</translation>
    </message>
    <message>
        <source>F1: Help</source>
        <translation>F1: Hilfe</translation>
    </message>
    <message>
        <source>Changes are not saved!!! Exit anyway?</source>
        <translation>Änderungen sind nicht gespeichert!!! Trotzdem beenden?</translation>
    </message>
    <message>
        <source>Changes are not saved!!! Load anyway?</source>
        <translation>Änderungen sind nicht gespeichert!!! Trotzdem laden?</translation>
    </message>
    <message>
        <source>Open grab file</source>
        <translation>Grab-Datei öffnen</translation>
    </message>
    <message>
        <source>Save checked channels as grab file</source>
        <translation>Ausgewählte Sender als Grab-Datei speichern</translation>
    </message>
    <message>
        <source>Save checked channels as M3U playlist</source>
        <translation>Ausgewählte Sender als M3U-Wiedergabeliste speichern</translation>
    </message>
    <message>
        <source>M3U playlist (*.m3u)</source>
        <translation>M3U-Wiedergabeliste (*.m3u)</translation>
    </message>
    <message>
        <source>Are you sure you want to uncheck all channels?</source>
        <translation>Wirklich alle Sender abwählen?</translation>
    </message>
    <message>
        <source>Are you sure you want to check all channels?</source>
        <translation>Wirklich alle Sender auswählen?</translation>
    </message>
    <message>
        <source>Grab %1 EPG and save as XMLTV</source>
        <translation>%1-EPG abrufen und als XMLTV speichern</translation>
    </message>
    <message>
        <source>XMLTV Guide (*.xml)</source>
        <translation>XMLTV-Programmführer (*.xml)</translation>
    </message>
    <message>
        <source>failed — %1</source>
        <translation>fehlgeschlagen — %1</translation>
    </message>
    <message>
        <source> (Ctrl+F12)</source>
        <translation> (Strg+F12)</translation>
    </message>
</context>
<context>
    <name>TfrmOptions</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>DVBViewer Media Server Credentials</source>
        <translation>Zugangsdaten des DVBViewer Media Servers</translation>
    </message>
    <message>
        <source>&amp;User Name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>&amp;IP/Machine:</source>
        <translation>&amp;IP/Rechner:</translation>
    </message>
    <message>
        <source>Po&amp;rt (Required!):</source>
        <translation>Po&amp;rt (erforderlich!):</translation>
    </message>
    <message>
        <source>Test Connection to enable OK button</source>
        <translation>Verbindung testen, um OK freizugeben</translation>
    </message>
    <message>
        <source>&amp;Test Connection</source>
        <translation>Verbindung &amp;testen</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Check User Name, Password, IP/Machine and Port above, then press Test Connection again.</source>
        <translation>Bitte Benutzername, Passwort, IP/Rechner und Port oben prüfen und dann erneut „Verbindung testen“ drücken.</translation>
    </message>
</context>
<context>
    <name>TfrmTaskDialog</name>
    <message>
        <source>Grabbing EPG</source>
        <translation>EPG wird abgerufen</translation>
    </message>
    <message>
        <source>C&amp;opy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>%v of %m channels</source>
        <translation>%v von %m Sendern</translation>
    </message>
</context>
</TS>
