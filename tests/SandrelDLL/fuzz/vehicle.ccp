<?xml version="1.0" encoding="GB2312"?>
<!-- 车身与动力总成报文 -->
<Protocol Name="整车网络" Version="1.2">
  <ValueTypeList>
    <ValueType Name="开关">
      <Item Key="0" Desc="关"/>
      <Item Key="1" Desc="开"/>
    </ValueType>
    <ValueType Name="档位">
      <Item Key="0" Desc="P档"/>
      <Item Key="1" Desc="R档"/>
      <Item Key="2" Desc="N档"/>
      <Item Key="3" Desc="D档"/>
      <Item Key="15" Desc="无效"/>
    </ValueType>
  </ValueTypeList>
  <MessageList>
    <Message Name="发动机转速" DataLen="8">
      <FlagSugmentList>
        <FlagSugment FlagDataPos="帧ID" Value="0x0CF00400"/>
      </FlagSugmentList>
      <SingleList>
        <Single Name="扭矩" StartBit="16" DataLen="8" Factor="1" Offset="-125" Maximun="125" Minimum="-125" Unit="%" StatuValue=""/>
        <Single Name="转速" StartBit="24" DataLen="16" Factor="0.125" Offset="0" Maximun="8031.875" Minimum="0" Unit="rpm" StatuValue=""/>
      </SingleList>
    </Message>
    <Message Name="车身状态" DataLen="4">
      <FlagSugmentList>
        <FlagSugment FlagDataPos="其他" Value="1"/>
        <FlagSugment FlagDataPos="帧ID" Value="928"/>
      </FlagSugmentList>
      <SingleList>
        <Single Name="左转向灯" StartBit="0" DataLen="1" Factor="1" Offset="0" Maximun="1" Minimum="0" Unit="" StatuValue="开关"/>
        <Single Name="右转向灯" StartBit="1" DataLen="1" Factor="1" Offset="0" Maximun="1" Minimum="0" Unit="" StatuValue="开关"/>
        <Single Name="档位" StartBit="8" DataLen="4" Factor="1" Offset="0" Maximun="15" Minimum="0" Unit="" StatuValue="档位"/>
        <Single Name="车速" StartBit="16" DataLen="16" Factor="0.01" Offset="0" Maximun="655.35" Minimum="0" Unit="km/h" StatuValue=""/>
      </SingleList>
    </Message>
    <Message Name="诊断请求" DataLen="8">
      <SingleList/>
      <FlagSugmentList>
        <FlagSugment FlagDataPos="帧ID" Value="02003"/>
      </FlagSugmentList>
    </Message>
  </MessageList>
</Protocol>
